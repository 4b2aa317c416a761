#pragma once

#include "update/UpdateTool.h"

#include <functional>
#include <memory>

class TFileDownload;
struct DownloadRequest;
struct DownloadResult;

// Fetches the entry's file from a plain http or https address.
class THttpUpdateTool : public TUpdateTool
{
public:
    explicit THttpUpdateTool(TUpdateItem& item, const QString& stagingFolder = {});
    ~THttpUpdateTool() override;

    qint64 GetTotal() const override { return ContentLength; }
    // Streams the answer into TempFile with progress events. A plain file whose MD5 differs from a
    // non-empty Code fails (a body cut or swapped on its way), as does any transfer that breaks a limit.
    // After FetchAhead: reports what has come so far and waits for the rest.
    bool Download() override;

    // Starts the download at once, on this thread's network access, while earlier entries still have their
    // turn: it reports nothing until Download is called, and `ended` hears of its end (from the event loop).
    // Only for an address that needs no Prepare. False, and nothing fetched, for an entry that its turn
    // refuses before any transfer (under RequireSha256 without a usable pin).
    bool FetchAhead(std::function<void()> ended);
    // FetchAhead was called (its download may have ended since).
    bool FetchedAhead() const { return ahead_ != nullptr; }
    // The download that FetchAhead started has not ended yet.
    bool FetchingAhead() const;

    // The address fetched: the entry's Url until Prepare resolves another one.
    QString Address;
    // The size the server announced (-1 while unknown) and what arrived of it.
    qint64 ContentLength = -1;
    qint64 Received = 0;
    bool DocEnded = false;

private:
    DownloadRequest Request();
    QByteArray PinnedSha256() const;
    bool TakeResult(const DownloadResult& result);

    std::unique_ptr<TFileDownload> ahead_;
    // Progress goes out only once the entry has its turn.
    bool reporting_ = false;
};

// The user agent of every request of the update tools.
QByteArray UpdateUserAgent();
