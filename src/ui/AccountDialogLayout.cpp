/*
 * Builds the widgets and layout that the password dialogs have in common, with the tab order
 * running down the edits and on to submit and cancel.
 */
#include "ui/AccountDialogLayout.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void LayOutAccountForm(QDialog& dialog, std::initializer_list<std::pair<QString, QLineEdit*>> rows, QPushButton* submit,
                       QPushButton* cancel)
{
    auto* form = new QFormLayout;
    QWidget* previous = nullptr;
    for (const auto& [label, edit] : rows) {
        form->addRow(label, edit);
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, edit);
        }
        previous = edit;
    }
    QWidget::setTabOrder(previous, submit);
    QWidget::setTabOrder(submit, cancel);
    // Makes Enter in an edit press the submit button.
    submit->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(submit);
    buttons->addWidget(cancel);
    // Constructed on the dialog, this layout belongs to it, and the nested layouts go with it.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint, so the player cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* NewDialogButton(QDialog& dialog, const QString& caption, const char* objectName)
{
    auto* button = new QPushButton(caption, &dialog);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

QString RequestNotSentText()
{
    return QStringLiteral("服务器连接断开");
}
