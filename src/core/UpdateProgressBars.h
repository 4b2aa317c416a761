#pragma once

#include "core/MainView.h"

// The main window's update progress bars as an update run moves them: every bar of a kind follows, so a
// skin may show several. Without a window nothing happens.
class TUpdateProgressBars
{
public:
    explicit TUpdateProgressBars(IMainView* view) : view_(view) {}

    // Every overall bar: 0 of `entries`.
    void ResetAll(qint64 entries);
    // A new entry: every current bar 0 of 100.
    void ItemBegin();
    // An entry ended: every current bar full, every overall bar one further.
    void ItemEnd();
    // Bytes (or pictures) of the current entry.
    void Progress(qint64 total, qint64 done);
    // A multi-part download begins with `count` parts: the current bars' range, position unchanged.
    void DownloadBegin(qint64 count);
    // A multi-part download ended: every overall bar one further.
    void DownloadEnd();

private:
    template <typename Change>
    void Each(IMainView::ProgressBarKind kind, Change change);

    IMainView* view_;
};
