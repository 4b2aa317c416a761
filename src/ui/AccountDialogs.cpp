/*
 * Creates the account dialogs once, shows them on request and passes each login-server reply to
 * the dialog it concerns. A reply is first translated by AccountReplyFor, which also gets the
 * account name the registration dialog has pending. Hidden dialogs stay alive, and may still
 * receive a reply.
 */
#include "ui/AccountDialogs.h"

#include "ui/ChangePasswordDialog.h"
#include "ui/GetBackPasswordDialog.h"
#include "ui/NewAccountDialog.h"

// The dialogs are held by plain pointers: the main window is their parent and deletes them.
TAccountDialogs::TAccountDialogs(TAccountService& service, IuAccountRequests& requests, QWidget* mainWindow)
    : mainWindow_(mainWindow), newAccount_(new TFrmNewAccount(service, mainWindow)),
      changePassword_(new TFRMChangePWD(requests, mainWindow)),
      getBackPassword_(new TfrmGetBackPwd(requests, mainWindow))
{}

void TAccountDialogs::ShowRegister(TServerInfo* serverInfo)
{
    newAccount_->CentreOver(mainWindow_);
    // The settings model is set before the dialog appears; it is null for the overload without an
    // argument.
    newAccount_->SetServerInfo(serverInfo);
    newAccount_->show();
    newAccount_->raise();
    newAccount_->activateWindow();
}

void TAccountDialogs::ShowChangePassword()
{
    ShowModal(*changePassword_);
}

void TAccountDialogs::ShowGetBackPassword()
{
    ShowModal(*getBackPassword_);
}

void TAccountDialogs::ShowModal(TAccountDialog& dialog)
{
    // The modality below has to be set before show(), since a change on a visible window has no
    // effect until it is hidden and shown again.
    dialog.CentreOver(mainWindow_);
    // Modal without a nested event loop: the caller goes on, the player can use nothing else meanwhile.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void TAccountDialogs::AccountReply(int ident, int recog)
{
    const std::optional<TAccountReplyAction> action = AccountReplyFor(ident, recog, newAccount_->PendingAccount());
    // No action means that the reply needs nothing from a dialog.
    if (!action) {
        return;
    }
    switch (action->dialog) {
    case TAccountReplyAction::rdNewAccount:
        newAccount_->ApplyReply(*action);
        break;
    case TAccountReplyAction::rdChangePassword:
        changePassword_->ApplyReply(*action);
        break;
    case TAccountReplyAction::rdGetBackPassword:
        getBackPassword_->ApplyReply(*action);
        break;
    }
}

void TAccountDialogs::SetMessagePresenter(const TAccountMessagePresenter& presenter)
{
    newAccount_->SetMessagePresenter(presenter);
    changePassword_->SetMessagePresenter(presenter);
    getBackPassword_->SetMessagePresenter(presenter);
}
