/*
 * Owns the main form and manages its life: creation from the skin, showing, raising and deletion.
 * CreateMainForm has to run first; until then the other calls find a null pointer and do nothing.
 * Whenever Qt reports the application as active, the visible windows are raised in turn, the form
 * before its dialogs.
 */
#include "ui/SplashWindow.h"

#include "platform/DebugLog.h"
#include "ui/MainWindow.h"

#include <QGuiApplication>

TSplashForm_Login_VrennZ4::TSplashForm_Login_VrennZ4(const QString& title, IWindowEvents* controller, QObject* parent)
    : QObject(parent), title_(title), controller_(controller)
{
    setObjectName(QStringLiteral("TSplashForm_Login_VrennZ4"));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            ApplicationActivated();
        }
    });
}

TSplashForm_Login_VrennZ4::~TSplashForm_Login_VrennZ4()
{
    // The form is created without this object as parent, so it is deleted here; the QPointer is
    // null if it has already gone.
    delete mainForm_.data();
}

void TSplashForm_Login_VrennZ4::CreateMainForm(std::span<const std::uint8_t> skinPackage)
{
    // A second call keeps the existing form and ignores the new package.
    if (mainForm_ != nullptr) {
        return;
    }
    mainForm_ = new TMainForm(controller_.get());
    mainForm_->setWindowTitle(title_);
    // Closing the window is closing the main form: the launcher ends.
    connect(mainForm_, &TMainForm::Closed, QCoreApplication::instance(), &QCoreApplication::quit);
    if (qEnvironmentVariableIsSet("LAUNCHER_LOG_FIRST_PAINT")) {
        connect(mainForm_, &TMainForm::FirstPaint, this, [] { DebugLog("first frame painted"); });
    }
    // The controller is attached last, when the controls from the skin exist.
    mainForm_->Build(skinPackage);
    mainForm_->AttachController();
}

void TSplashForm_Login_VrennZ4::show()
{
    if (mainForm_ != nullptr) {
        mainForm_->show();
    }
}

void TSplashForm_Login_VrennZ4::RaiseToFront()
{
    if (mainForm_ != nullptr) {
        // Raising alone would leave a minimized window minimized, so its normal state is restored
        // first.
        mainForm_->showNormal();
        mainForm_->raise();
        mainForm_->activateWindow();
    }
}

QList<QWidget*> TSplashForm_Login_VrennZ4::WindowsToRaise() const
{
    QList<QWidget*> windows;
    if (mainForm_ == nullptr) {
        return windows;
    }
    for (QWidget* window : QList<QWidget*>{mainForm_.data()} + mainForm_->Dialogs()) {
        // Hidden dialogs are left out. The last window raised ends on top, so the form has to stay
        // first.
        if (window->isVisible()) {
            windows.append(window);
        }
    }
    return windows;
}

void TSplashForm_Login_VrennZ4::ApplicationActivated()
{
    // The picture layer and the controls are one window here, so there is nothing to move onto it first.
    for (QWidget* window : WindowsToRaise()) {
        window->raise();
    }
}
