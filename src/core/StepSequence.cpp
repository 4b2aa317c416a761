/*
 * Runs a list of steps in order, each begun by a zero timer. BeginNext hands the step a token
 * wrapped in a TStepFinish; calling that leads to StepFinished, which queues the next step or ends
 * the sequence. Cancel and the destructor mark the token dead, so a finish kept elsewhere can
 * still be called without reaching the sequence.
 */
#include "core/StepSequence.h"

#include "net/QtDebugLog.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

struct TStepFinish::Token
{
    QPointer<TStepSequence> sequence;
    std::size_t index = 0;
    bool used = false;
    bool live = true;
    std::function<void(std::size_t, bool)> finish;
};

void TStepFinish::operator()(bool goOn) const
{
    if (!token_) {
        return;
    }
    // Tested before live, so a second call aborts even when the sequence has moved on or was
    // cancelled.
    if (token_->used) {
        std::fputs("TStepFinish called twice for one step\n", stderr);
        std::abort();
    }
    token_->used = true;
    if (token_->live && token_->sequence) {
        token_->finish(token_->index, goOn);
    }
}

TStepSequence::~TStepSequence()
{
    if (current_) {
        current_->live = false;
    }
}

void TStepSequence::Start(std::vector<TSequenceStep> steps)
{
    if (started_) {
        return;
    }
    started_ = true;
    running_ = true;
    steps_ = std::move(steps);
    QTimer::singleShot(0, this, &TStepSequence::BeginNext);
}

void TStepSequence::BeginNext()
{
    if (!running_) {
        return;
    }
    if (next_ >= steps_.size()) {
        End(true, false);
        return;
    }
    // next_ and current_ are set before begin runs, because a step may call its finish inside
    // begin.
    const std::size_t index = next_++;
    current_ = std::make_shared<TStepFinish::Token>();
    current_->sequence = this;
    current_->index = index;
    current_->finish = [this](std::size_t step, bool goOn) { StepFinished(step, goOn); };
    steps_[index].begin(TStepFinish(current_));
}

void TStepSequence::StepFinished(std::size_t index, bool goOn)
{
    if (!running_ || !current_ || current_->index != index) {
        return;
    }
    current_->live = false;
    current_.reset();
    if (!goOn) {
        End(false, false);
        return;
    }
    // The next step begins from the event loop, never inside the finish of the one before.
    QTimer::singleShot(0, this, &TStepSequence::BeginNext);
}

void TStepSequence::Cancel()
{
    if (!running_) {
        return;
    }
    if (current_) {
        current_->live = false;
        const std::size_t index = current_->index;
        // Released before the step's cancel function runs, so a finish called from there is
        // ignored.
        current_.reset();
        DebugLogText(QStringLiteral("取消 ") + steps_[index].name);
        if (steps_[index].cancel) {
            steps_[index].cancel();
        }
    }
    End(false, true);
}

void TStepSequence::End(bool completed, bool cancelled)
{
    // Cleared before the signal, so a receiver already sees Running() as false.
    running_ = false;
    emit Ended(completed, cancelled);
}
