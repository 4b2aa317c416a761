#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Ends one step of a sequence: call it exactly once, with whether the sequence goes on. A copy may be
// kept by whatever finishes the step later (a reply, a worker's end); once the sequence has moved on or
// was cancelled it does nothing, and a second call on the same step is a programming error.
class TStepFinish
{
public:
    TStepFinish() = default;
    void operator()(bool goOn) const;

private:
    friend class TStepSequence;
    struct Token;
    explicit TStepFinish(std::shared_ptr<Token> token) : token_(std::move(token)) {}
    std::shared_ptr<Token> token_;
};

// One step: its name (for the log), its beginning and, for a step that waits for something, how to stop
// that when the sequence is cancelled.
struct TSequenceStep
{
    QString name;
    std::function<void(TStepFinish finish)> begin;
    std::function<void()> cancel;
};

// Steps run one after another, each begun from the event loop once the one before has finished, so that
// nothing waits in a nested event loop: a step that waits for the network or a worker returns at once and
// finishes later. Cancel ends the sequence at once: the running step is told to stop and its later
// finish goes nowhere.
class TStepSequence : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TStepSequence() override;

    // Starts the steps (once per sequence).
    void Start(std::vector<TSequenceStep> steps);
    void Cancel();
    bool Running() const { return running_; }

signals:
    // Once, after the last step, after a step that did not go on (completed false), or on Cancel
    // (completed false, cancelled true).
    void Ended(bool completed, bool cancelled);

private:
    void BeginNext();
    void StepFinished(std::size_t index, bool goOn);
    void End(bool completed, bool cancelled);

    std::vector<TSequenceStep> steps_;
    std::size_t next_ = 0;
    std::shared_ptr<TStepFinish::Token> current_;
    bool started_ = false;
    bool running_ = false;
};
