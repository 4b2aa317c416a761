#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// One running launcher per title and user, and raising the running ones.
//
// On Windows the instance mutex is a named mutex and a second launcher raises every top-level window of the
// splash window's class, as launchers always did; a running launcher keeps a hidden window of that class
// whose raising it passes on.
//
// Elsewhere the instance "mutex" is an advisory lock on a file named after the mutex name in the user's
// runtime folder; the system drops it when the process ends, however it ends. Every running launcher listens
// on a local socket there whose name carries the splash window's class name; a second launcher asks each of
// them to raise its window (whatever its title, as every splash window used to be raised) and then ends.
namespace platform {

// The name under which the instance of a launcher title is known.
std::string InstanceMutexName(std::string_view title);

// A file name standing for `name`: "/", "%", "~" and control bytes are percent-encoded, so distinct names
// stay distinct; a name too long for a file system gets a cut followed by "~" and a 64-bit hash of the
// whole name.
std::string SafeFileName(std::string_view name);

class InstanceLock
{
public:
    enum class State
    {
        Acquired,      // we are the first with this name; held until destruction
        HeldElsewhere, // another running process holds it
        Failed,        // no lock could be made; Error() says why
    };

    explicit InstanceLock(std::string_view mutexName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State GetState() const { return state_; }
    const std::string& Error() const { return error_; }

private:
    State state_ = State::Failed;
    std::string error_;
    std::intptr_t handle_ = -1; // a descriptor or a handle, whatever the system gives
};

// Asks every running launcher of this user to show, raise and activate its window. Returns how many
// confirmed the request (on Windows: how many windows were raised). Sockets left behind by launchers that died are
// removed on the way.
int RaiseRunningLaunchers();

// While it exists, answers the raise requests of other launchers of this user by calling `onRaise` on a
// background thread (the caller moves the work to its window thread). Requests from other users are
// refused. Throws std::runtime_error when it cannot listen.
class RaiseListener
{
public:
    explicit RaiseListener(std::function<void()> onRaise);
    ~RaiseListener();
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;

    // Where it listens (for diagnostics and tests).
    const std::string& Address() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
