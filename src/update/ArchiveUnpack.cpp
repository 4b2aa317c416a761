/*
 * Streams a RAR or ZIP archive through libarchive and writes its folders and files below one
 * folder. UnpackArchive vets the name and type of each entry before touching the disk for it, then
 * has WriteEntry copy the data against one byte budget shared by the whole archive. The first
 * failure ends the run with its text in the result, and ok is set only when the end of the archive
 * is reached.
 */
#include "update/ArchiveUnpack.h"

#include "update/ConfinedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

QString ArchiveError(struct archive* reader)
{
    const char* text = archive_error_string(reader);
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// Prefers the UTF-8 form and falls back to the raw bytes in the local encoding when libarchive has
// none. With neither, the name is empty, which UnpackArchive treats as the folder itself.
QString EntryName(struct archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    const char* raw = archive_entry_pathname(entry);
    return raw != nullptr ? QString::fromLocal8Bit(raw) : QString();
}

// Copies the entry's data into the file; the bytes count against the budget.
QString WriteEntry(struct archive* reader, const QString& path, qint64& budget)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    }
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
        if (read == 0) {
            return {};
        }
        if (read < 0) {
            return ArchiveError(reader);
        }
        // Charged before the write, so a block that passes the limit never reaches the disk. With
        // 100000 bytes left, a 65536-byte block leaves 34464 and a second one gives -31072, which
        // fails.
        budget -= read;
        if (budget < 0) {
            return QStringLiteral("the archive unpacks to more than the limit");
        }
        if (file.write(buffer, read) != read) {
            return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
    }
}

} // namespace

TArchiveUnpack UnpackArchive(const QString& archive, const QString& folder, qint64 maxBytes)
{
    TArchiveUnpack result;
    ArchivePtr reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive).constData(), 64 * 1024) != ARCHIVE_OK) {
        result.error = ArchiveError(reader.get());
        return result;
    }
    const QDir root(folder);
    qint64 budget = maxBytes;
    struct archive_entry* entry = nullptr;
    for (;;) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        // A warning still delivers a usable entry, so only worse results end the run.
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN) {
            result.error = ArchiveError(reader.get());
            return result;
        }
        const QString name = EntryName(entry);
        const ConfinedPath confined = ConfineRelativePath(name);
        if (!confined.refusal.isEmpty()) {
            result.error = QStringLiteral("refused entry: ") + confined.refusal;
            return result;
        }
        const mode_t type = archive_entry_filetype(entry);
        // The hard link test is separate because such an entry can report the type of a regular
        // file.
        if (archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR)) {
            result.error = QStringLiteral("refused entry: \"%1\" is a link or special file").arg(name);
            return result;
        }
        if (confined.relative.isEmpty()) {
            continue;
        }
        const QString path = root.filePath(confined.relative);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(path)) {
                result.error = QStringLiteral("cannot create %1").arg(path);
                return result;
            }
            continue;
        }
        // An archive may store a file without an entry for its folder, or ahead of it.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            result.error = QStringLiteral("cannot create the folder of %1").arg(path);
            return result;
        }
        result.error = WriteEntry(reader.get(), path, budget);
        if (!result.error.isEmpty()) {
            return result;
        }
        // A repeated name overwrites the earlier file but is listed once.
        if (!result.files.contains(confined.relative)) {
            result.files << confined.relative;
        }
    }
    result.ok = true;
    return result;
}
