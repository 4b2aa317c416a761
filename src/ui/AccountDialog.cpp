/*
 * Holds the behaviour the account dialogs inherit: a replaceable message presenter, the order of
 * steps for a server reply, and a reset tied to the hide event. A derived dialog supplies the
 * submit button and the Reset that empties its own fields.
 */
#include "ui/AccountDialog.h"

#include <QHideEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

void ShowAccountMessageBox(QWidget* dialog, const TAccountMessage& message)
{
    // Carriage returns in the text become line feeds, so that the box breaks its lines there.
    QMessageBox box(message.icon == TAccountMessage::miError ? QMessageBox::Critical : QMessageBox::NoIcon,
                    message.caption, QString(message.text).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                    QMessageBox::Ok, dialog);
    box.exec();
}

TAccountDialog::TAccountDialog(QWidget* parent) : QDialog(parent) {}

void TAccountDialog::CentreOver(const QWidget* window)
{
    if (window == nullptr) {
        return;
    }
    // The size has to be settled first, because the centring uses the dialog's own rect.
    adjustSize();
    const QRect area = window->frameGeometry();
    move(area.center() - rect().center());
}

void TAccountDialog::ApplyReply(const TAccountReplyAction& action)
{
    // The order within a case matters: closing a visible dialog runs Reset through hideEvent, so
    // rsCloseThenMessage shows its message over fields already emptied, while rsMessageThenClose
    // keeps them until the message is dismissed.
    switch (action.step) {
    case TAccountReplyAction::rsMessageThenClose:
        ShowMessage(action.message);
        close();
        break;
    case TAccountReplyAction::rsCloseThenMessage:
        close();
        ShowMessage(action.message);
        break;
    case TAccountReplyAction::rsMessageThenEnable:
        ShowMessage(action.message);
        SubmitButton()->setEnabled(true);
        break;
    case TAccountReplyAction::rsEnableThenMessage:
        SubmitButton()->setEnabled(true);
        ShowMessage(action.message);
        break;
    }
}

void TAccountDialog::ShowMessage(const TAccountMessage& message)
{
    presenter_(this, message);
}

void TAccountDialog::hideEvent(QHideEvent* event)
{
    // Minimising hides spontaneously; only a real close resets.
    if (!event->spontaneous()) {
        Reset();
    }
    QDialog::hideEvent(event);
}

QLineEdit* TAccountDialog::AddEdit(const char* objectName, int maxLength, bool password)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(objectName));
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    }
    return edit;
}
