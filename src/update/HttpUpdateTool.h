#pragma once

#include "update/UpdateTool.h"

// Fetches the entry's file from a plain http or https address.
class THttpUpdateTool : public TUpdateTool
{
public:
    explicit THttpUpdateTool(TUpdateItem& item, const QString& stagingFolder = {});

    qint64 GetTotal() const override { return ContentLength; }
    // Streams the answer into TempFile with progress events. A plain file whose MD5 differs from a
    // non-empty Code fails (a body cut or swapped on its way), as does any transfer that breaks a limit.
    bool Download() override;

    // The address fetched: the entry's Url until Prepare resolves another one.
    QString Address;
    // The size the server announced (-1 while unknown) and what arrived of it.
    qint64 ContentLength = -1;
    qint64 Received = 0;
    bool DocEnded = false;
};

// The user agent of every request of the update tools.
QByteArray UpdateUserAgent();
