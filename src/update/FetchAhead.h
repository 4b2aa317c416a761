#pragma once

#include "directory/UpdateItems.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TUpdateTool;

// Fetching ahead for a run over update entries: while one entry has its turn, the downloads of the plain
// addresses after it already run, so that up to `parallel` transfers are under way at once over the kept-
// alive connections of the thread's network access, and a link's round trips overlap instead of adding up.
// Nothing is said ahead: each entry's tool reports its check, statuses and progress when its turn comes,
// in list order, and installs then. Share pages and albums fetch in their own turn. Lives on the run's
// thread for one run, and owns the tools of its entries.
class TFetchAhead
{
public:
    using MakeTool = std::function<std::unique_ptr<TUpdateTool>(TUpdateItem& item)>;

    // One transfer at a time with `parallel` 1 (nothing ahead).
    TFetchAhead(TUpdateItems& entries, int parallel, MakeTool makeTool);
    ~TFetchAhead();
    TFetchAhead(const TFetchAhead&) = delete;
    TFetchAhead& operator=(const TFetchAhead&) = delete;

    // The tool of the entry for its turn, entries taken in list order: the one made ahead, else a new one
    // (null for an unknown download kind; a failure to make one leaves as TUpdateError). It lives until
    // EndTurn. Starts further fetches ahead.
    TUpdateTool* Take(int index);
    // The entry's turn is over: what its tool installed is noted (a later entry aimed at one of those files
    // checks it again in its turn rather than trust what was found ahead), and the tool goes, with a
    // download it fetched ahead but no longer needed.
    void EndTurn(int index);

    // How far past the entry whose turn it is the run looks, per transfer at once: enough to keep the link
    // busy with small files while a large one arrives, without staging a whole list.
    static constexpr int kAheadPerTransfer = 16;

private:
    // Starts fetches ahead while fewer than allowed are under way.
    void Fill();
    void StartAhead(int index);
    // Downloads fetched ahead and not ended, of the entry whose turn it is and those after it.
    int FetchesUnderWay() const;

    TUpdateItems& entries_;
    int parallel_;
    MakeTool makeTool_;
    std::vector<std::unique_ptr<TUpdateTool>> tools_;
    int current_ = -1;
    // The first entry not looked at ahead yet.
    int next_ = 0;
    // The entry whose turn it is fetches by itself and takes one of the transfers.
    bool currentFetches_ = false;
    // Installed files, as InstalledKey.
    QSet<QString> installed_;
};
