#pragma once

#include <QString>
#include <QStringList>

// What unpacking an archive gave.
struct TArchiveUnpack
{
    bool ok = false;
    // The files written, as "/"-separated paths relative to the folder, in archive order, each once.
    QStringList files;
    // Why it failed, for the log.
    QString error;
};

// Unpacks every file of a RAR (4 or 5) or ZIP archive into the folder, re-creating its stored folders.
// Archives come from the network: an entry whose name leaves the folder (absolute, drive letter, "..")
// and any link or special file fail the whole archive, and so does more than maxBytes of content. The
// folder should be a fresh one of the caller's: after a failure it holds whatever was written.
TArchiveUnpack UnpackArchive(const QString& archive, const QString& folder, qint64 maxBytes);
