#include "SplashWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

TSplashForm_Login_VrennZ4::TSplashForm_Login_VrennZ4(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TSplashForm_Login_VrennZ4"));
    setWindowTitle(title);
    resize(714, 344);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(title, this);
    caption->setAlignment(Qt::AlignCenter);
    QFont font = caption->font();
    font.setPointSize(20);
    caption->setFont(font);
    layout->addWidget(caption);
}

void TSplashForm_Login_VrennZ4::RaiseToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void TSplashForm_Login_VrennZ4::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        QCoreApplication::quit();
    }
}
