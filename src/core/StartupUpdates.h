#pragma once

// The update steps of the start-up sequence, as the application controller sees them. The update
// subsystem implements them; a controller made without them skips these steps.
class IStartupUpdates
{
public:
    virtual ~IStartupUpdates() = default;
    // The mod-package update window, in normal mode at start-up or in repair mode from the repair
    // button; returns when the window has closed.
    virtual void RunUpgrade(bool repair) = 0;
    // Whether a replacement of the launcher executable has been scheduled, so that the application
    // must end now to let it happen.
    virtual bool CheckLauncherUpdate() = 0;
    // Registers the enabled on-demand entries of the update list.
    virtual void RegisterOnDemandFiles() = 0;
    // The critical update (entries updated before play) and the background update that follows it.
    virtual void RunCriticalUpdate() = 0;
    virtual void RunBackgroundUpdate() = 0;
};
