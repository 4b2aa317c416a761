#pragma once

#include <QString>

class TuClientApp;

// What start-up needs from the window side. The user interface implements it, so that start-up, in core,
// holds no widgets.
class IStartupWindows
{
public:
    virtual ~IStartupWindows() = default;

    // The display colour-depth check, before any window exists. It only queries: the display is never
    // changed.
    virtual void CheckColorDepth() = 0;
    // The application title (task bar text; the settings file is named after it).
    virtual void SetApplicationTitle(const QString& title) = 0;
    // Creates the windows in their fixed order and hands them the controller (released before the windows
    // are destroyed). The first is the splash window: the main form, whose closing ends the message loop
    // and which another launcher raises.
    virtual void CreateWindows(const QString& title, TuClientApp& controller) = 0;
    // Shows, raises and activates the splash window; runs on the window thread. Does nothing before the
    // windows exist.
    virtual void RaiseMainForm() = 0;
    // After the message loop.
    virtual void DestroyWindows() = 0;
};

// The launcher from its first log line to the end of shut-down: reads the title from the embedded
// configuration, keeps to one running launcher per title (a second one raises the running launchers and
// ends at once without a window), settles the working folder, creates the windows and runs the message
// loop. The application object must exist. Returns the process exit code: 0, or 1 when the launcher was
// asked to terminate because it cannot run (an unreadable embedded configuration).
int RunLauncher(IStartupWindows& windows);

// The working folder rule: when the current folder differs from the launcher's own folder (both with a
// trailing delimiter, compared exactly, so letter case counts), the launcher's folder becomes current.
void SettleWorkingFolder();
