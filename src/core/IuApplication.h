#pragma once

#include <QString>

#include <memory>

// The operations the skin's buttons hand their clicks to. The application controller implements them;
// the buttons know only this interface, so the controls carry no launcher logic. Called on the window's
// thread.
class IuApplication
{
public:
    virtual ~IuApplication() = default;

    virtual void StartGame() = 0;
    virtual void CloseLauncher() = 0;
    virtual void ShowRegister() = 0;
    virtual void ShowChangePassword() = 0;
    virtual void ShowGetBackPassword() = 0;
    virtual void OpenURL(const QString& address) = 0;
    virtual void ShowSettings() = 0;
    virtual void Repair() = 0;
    virtual void DropResolutionList() = 0;
};

// The one process-wide reference to the controller's interface: empty until start-up has created the
// controller, cleared at shut-down. Every button tests it before calling and keeps its own reference
// for the length of the call, so clearing it during a call does not pull the controller away.
extern std::shared_ptr<IuApplication> g_AppIntf;
