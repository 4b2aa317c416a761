#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// ZIP and RAR (4 and 5) archives, read only, for game packages and update files. Archives come from the
// network: every entry must stay inside the folder it is unpacked into, and links, devices and other
// special entries are refused, with a log line, before anything is written.

struct ArchiveOptions
{
    // Told the share of the archive's bytes unpacked so far, 0 to 100, each time it changes.
    std::function<void(int percent)> progress;
    // Asked between blocks; true stops the unpacking. Files already unpacked stay, each one whole.
    std::function<bool()> cancelled;
};

struct ArchiveResult
{
    bool ok = false;
    bool cancelled = false;
    // Why it failed, for the log (names the archive and the entry); empty when ok.
    QString error;
    // The same for the player's status line.
    QString status;
    // The files of the archive, in stored order, as confined relative paths with "/" separators.
    QStringList files;
};

// The files an archive holds, without unpacking anything. Fails when an entry is refused.
ArchiveResult ListArchive(const QString& archivePath);

// Unpacks every entry into `folder` (created when missing), re-creating stored folders and overwriting
// existing files. Each file is written beside its target and renamed over it, so that a kill at any moment
// leaves the old file or the new one, never a torn one. A refused entry fails the whole archive before
// any file is written.
ArchiveResult ExtractArchive(const QString& archivePath, const QString& folder, const ArchiveOptions& options = {});
