#pragma once

#include "core/StepSequence.h"

#include <QObject>

#include <functional>

class IStartupUpdates;
class TServerListRetrieval;

// The jobs the start-up sequence runs, each owned elsewhere.
struct TStartupJobs
{
    // The game folder, the launcher's copy and "Game.exe" there; calls `done` once the files are in place
    // (they are copied on a worker thread).
    std::function<void(std::function<void()> done)> settleInstall;
    // Stops that copy.
    std::function<void()> stopInstall;
    std::function<void()> fillResolutions;
    TServerListRetrieval& directory;
    // nullptr: no update steps.
    IStartupUpdates* updates = nullptr;
    std::function<void()> createShortcut;
    std::function<void()> startMonitor;
};

// The start-up sequence, once, 10 ms after it is begun: the game folder and what belongs in it, the
// resolution list, the server directory, the mod-package update, the launcher's own update, the desktop
// shortcut, the on-demand registry, the critical update and the anti-cheat monitor. Every step that waits
// (the network, a worker) finishes later from the event loop; nothing waits in a nested loop. A failed
// server directory ends the sequence; a scheduled launcher replacement ends it and the launcher.
class TStartupSequence : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        ReadyToPlay,          // every step ran
        NoServerDirectory,    // the server directory could not be obtained
        ReplacementScheduled, // the launcher must end for its replacement
        Cancelled,            // the launcher ends
    };

    static constexpr int kDelayMs = 10;

    explicit TStartupSequence(TStartupJobs jobs, QObject* parent = nullptr);

    // Starts the sequence kDelayMs later; later calls do nothing.
    void Begin();
    // Ends the sequence at once: the transfer under way stops, nothing more runs.
    void Cancel();
    bool Running() const { return begun_ && !ended_; }

signals:
    // Once, when the sequence has ended.
    void Ended(TStartupSequence::Outcome outcome);

private:
    std::vector<TSequenceStep> Steps();
    void StepsEnded(bool completed, bool cancelled);

    TStartupJobs jobs_;
    TStepSequence steps_;
    Outcome failure_ = Outcome::NoServerDirectory;
    bool begun_ = false;
    bool ended_ = false;
};
