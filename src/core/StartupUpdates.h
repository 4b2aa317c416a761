#pragma once

#include <functional>

// The update steps of the start-up sequence, as the application controller sees them. Each run starts
// at once and reports its end later, from the event loop, through its done function (exactly once, unless
// cancelled first). The update subsystem implements them; a controller made without them skips these steps.
class IStartupUpdates
{
public:
    virtual ~IStartupUpdates() = default;
    // The mod-package update window, in normal mode at start-up or in repair mode from the repair button.
    virtual void RunUpgrade(bool repair, std::function<void()> done) = 0;
    // The launcher's own update; done(true) when a replacement has been scheduled, so that the application
    // must end now to let it happen.
    virtual void CheckLauncherUpdate(std::function<void(bool scheduled)> done) = 0;
    // Registers the enabled on-demand entries of the update list.
    virtual void RegisterOnDemandFiles() = 0;
    // The critical update (entries updated before play) and the background update that follows it.
    virtual void RunCriticalUpdate(std::function<void()> done) = 0;
    virtual void RunBackgroundUpdate(std::function<void()> done) = 0;
    // Whether any of the runs above is under way.
    virtual bool Running() const = 0;
    // Stops whatever runs; its done function is not called.
    virtual void Cancel() = 0;
};
