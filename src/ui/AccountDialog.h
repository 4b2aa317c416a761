#pragma once

#include "accounts/AccountMessage.h"
#include "accounts/AccountReply.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// How the account dialogs show a message box; the default is a modal QMessageBox with an OK button.
using TAccountMessagePresenter = std::function<void(QWidget* dialog, const TAccountMessage& message)>;

void ShowAccountMessageBox(QWidget* dialog, const TAccountMessage& message);

// What the three account dialogs share: the message presentation, the reset whenever the dialog is
// closed (by any means), centring over the main window, and the login-server replies that concern it.
class TAccountDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TAccountDialog(QWidget* parent);

    void SetMessagePresenter(TAccountMessagePresenter presenter) { presenter_ = std::move(presenter); }
    // Places the dialog centred over the window (when there is one).
    void CentreOver(const QWidget* window);
    // Shows, closes or re-enables as the reply says, in its order.
    void ApplyReply(const TAccountReplyAction& action);

    // The button that submits the form.
    virtual QPushButton* SubmitButton() const = 0;

protected:
    void ShowMessage(const TAccountMessage& message);
    // Empties the fields and enables the buttons; called whenever the dialog closes.
    virtual void Reset() = 0;
    void hideEvent(QHideEvent* event) override;

    // An edit box with the object name the checks refer to it by.
    QLineEdit* AddEdit(const char* objectName, int maxLength = 0, bool password = false);

private:
    TAccountMessagePresenter presenter_ = ShowAccountMessageBox;
};
