#pragma once

#include "ui/AccountDialog.h"

class IuAccountRequests;
class TAccountService;
class TFRMChangePWD;
class TFrmNewAccount;
class TfrmGetBackPwd;
class TServerInfo;

// The three account dialogs of the main window, created once and reused: shown on the buttons'
// operations, and told the login server's replies 504 to 509.
class TAccountDialogs
{
public:
    // The dialogs are children of the main window; registration goes to the service, password changes and
    // recoveries to the requests (the login-server connection).
    TAccountDialogs(TAccountService& service, IuAccountRequests& requests, QWidget* mainWindow);

    // Centred over the main window, without blocking it; the settings model is handed to the dialog.
    void ShowRegister(TServerInfo* serverInfo = nullptr);
    // Centred over the main window, modal (input to the other windows is blocked while they are open).
    void ShowChangePassword();
    void ShowGetBackPassword();
    // A login-server reply 504 to 509: its message box and what it does to its dialog.
    void AccountReply(int ident, int recog);

    // For all three dialogs.
    void SetMessagePresenter(const TAccountMessagePresenter& presenter);

    TFrmNewAccount& NewAccount() { return *newAccount_; }
    TFRMChangePWD& ChangePassword() { return *changePassword_; }
    TfrmGetBackPwd& GetBackPassword() { return *getBackPassword_; }

private:
    void ShowModal(TAccountDialog& dialog);

    QWidget* mainWindow_;
    TFrmNewAccount* newAccount_;
    TFRMChangePWD* changePassword_;
    TfrmGetBackPwd* getBackPassword_;
};
