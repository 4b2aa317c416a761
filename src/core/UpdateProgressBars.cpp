/*
 * Translates the events of an update run into positions of the window's progress bars. Each reads
 * a bar's state, lets the caller change it and writes it back, so a change may touch single fields
 * and leave the rest.
 */
#include "core/UpdateProgressBars.h"

#include <algorithm>

using Kind = IMainView::ProgressBarKind;
using State = IMainView::ProgressBarState;

template <typename Change>
void TUpdateProgressBars::Each(Kind kind, Change change)
{
    if (view_ == nullptr) {
        return;
    }
    for (int i = 0; i < view_->ProgressBarCount(kind); ++i) {
        State state = view_->ProgressBar(kind, i);
        change(state);
        view_->SetProgressBar(kind, i, state);
    }
}

void TUpdateProgressBars::ResetAll(qint64 entries)
{
    Each(Kind::All, [entries](State& bar) { bar = {0, entries, 0}; });
}

void TUpdateProgressBars::ItemBegin()
{
    Each(Kind::Current, [](State& bar) { bar = {0, 100, 0}; });
}

void TUpdateProgressBars::ItemEnd()
{
    Each(Kind::Current, [](State& bar) { bar.position = bar.max; });
    // With three entries the overall bars start at 0 of 3, and the first ItemEnd takes them to 1
    // of 3.
    Each(Kind::All, [](State& bar) { ++bar.position; });
}

void TUpdateProgressBars::Progress(qint64 total, qint64 done)
{
    // A size not announced (-1) shows an empty bar.
    Each(Kind::Current, [total, done](State& bar) { bar = {0, std::max<qint64>(total, 0), done}; });
}

void TUpdateProgressBars::DownloadBegin(qint64 count)
{
    // Only the range changes: a bar at 40 of 100 becomes 40 of count.
    Each(Kind::Current, [count](State& bar) {
        bar.min = 0;
        bar.max = count;
    });
}

void TUpdateProgressBars::DownloadEnd()
{
    Each(Kind::All, [](State& bar) { ++bar.position; });
}
