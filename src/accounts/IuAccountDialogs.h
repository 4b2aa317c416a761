#pragma once

// The three account dialogs as the application controller reaches them (the window side implements
// this). The dialogs live from start-up to exit and are reused.
class IuAccountDialogs
{
public:
    virtual ~IuAccountDialogs() = default;
    // Register: centred over the main window, not modal.
    virtual void ShowRegister() = 0;
    // Change password and recover password: centred over the main window, modal.
    virtual void ShowChangePassword() = 0;
    virtual void ShowGetBackPassword() = 0;
    // A login-server reply 504 to 509: its message box and what it does to its dialog.
    virtual void AccountReply(int ident, int recog) = 0;
};
