/*
 * Declares the start-up step that checks the display and creates, raises and destroys the splash
 * window and, through it, the main form.
 */
#pragma once

#include "core/Startup.h"
#include "ui/SplashWindow.h"

#include <QPointer>

// The windows that start-up creates, in their order.
class StartupWindows : public IStartupWindows
{
public:
    ~StartupWindows() override;

    void CheckColorDepth() override;
    void SetApplicationTitle(const QString& title) override;
    void CreateWindows(const QString& title, TuClientApp& controller) override;
    void RaiseMainForm() override;
    void DestroyWindows() override;

    TSplashForm_Login_VrennZ4* Splash() const { return splash_; }

private:
    // Turns null when the window is deleted, so DestroyWindows can run again from the destructor
    // without harm.
    QPointer<TSplashForm_Login_VrennZ4> splash_;
};
