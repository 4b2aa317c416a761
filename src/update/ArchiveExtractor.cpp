#include "update/ArchiveExtractor.h"

#include "net/QtDebugLog.h"
#include "platform/AnsiCodePage.h"
#include "update/ArchiveEntryPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// Unpacking reads large blocks. Listing reads small ones: libarchive skips the data between two entry
// headers by seeking, so a small block spares reading most of the archive just to look at its names.
constexpr qint64 kUnpackBlockBytes = 1024 * 1024;
constexpr qint64 kListBlockBytes = 4 * 1024;

struct ReaderFree
{
    // archive_read_free also closes the archive if it is still open.
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ReaderFree>;

// One entry as the first pass found it; the second pass writes it.
struct PlannedEntry
{
    QString relative;
    bool folder = false;
    qint64 size = 0;
};

// The archive file as libarchive's input: reads of the chosen block size, skips and seeks.
class ArchiveSource
{
public:
    ArchiveSource(const QString& path, qint64 blockBytes) : file_(path), block_(blockBytes, Qt::Uninitialized) {}

    QString Open()
    {
        // block_ already serves as the buffer, so a second one inside QFile would only add a copy.
        if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            return QStringLiteral("cannot open %1: %2").arg(file_.fileName(), file_.errorString());
        }
        // Skip and Seek measure against this size, so Open must succeed before libarchive gets the
        // source.
        size_ = file_.size();
        return {};
    }

    // libarchive receives a pointer into block_, not a copy, and the next read overwrites it. A
    // count of 0 tells it that the input has ended.
    static la_ssize_t Read(archive* reader, void* data, const void** buffer)
    {
        auto& source = *static_cast<ArchiveSource*>(data);
        *buffer = source.block_.constData();
        const qint64 count = source.file_.read(source.block_.data(), source.block_.size());
        if (count < 0) {
            archive_set_error(reader, EIO, "%s", qUtf8Printable(source.file_.errorString()));
            return ARCHIVE_FATAL;
        }
        return static_cast<la_ssize_t>(count);
    }

    // Never beyond the end: libarchive reads what a short skip left.
    static la_int64_t Skip(archive* /*reader*/, void* data, la_int64_t request)
    {
        auto& source = *static_cast<ArchiveSource*>(data);
        const qint64 from = source.file_.pos();
        // At position 900 of 1000 a request for 300 skips 100. A failed seek reports 0, meaning
        // that nothing was skipped.
        const qint64 step = std::clamp<qint64>(request, 0, source.size_ - from);
        return source.file_.seek(from + step) ? step : 0;
    }

    static la_int64_t Seek(archive* /*reader*/, void* data, la_int64_t offset, int whence)
    {
        auto& source = *static_cast<ArchiveSource*>(data);
        // The offset counts from the position, the end or the start: -100 from the end of 1000
        // bytes leads to 900. The new absolute position is returned, and a target before the start
        // is an error.
        const qint64 base = whence == SEEK_CUR ? source.file_.pos() : whence == SEEK_END ? source.size_ : 0;
        const qint64 to = base + offset;
        return to >= 0 && source.file_.seek(to) ? to : ARCHIVE_FATAL;
    }

private:
    QFile file_;
    qint64 size_ = 0;
    QByteArray block_;
};

// The reader and its source, freed in that order.
struct OpenArchive
{
    // Members are destroyed last to first, so source must stay declared before reader, which holds
    // a plain pointer to it until it is freed.
    std::unique_ptr<ArchiveSource> source;
    ArchiveReader reader;

    archive* get() const { return reader.get(); }
    explicit operator bool() const { return static_cast<bool>(reader); }
};

QString ReaderError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

OpenArchive OpenReader(const QString& archivePath, qint64 blockBytes, QString& error)
{
    OpenArchive opened{std::make_unique<ArchiveSource>(archivePath, blockBytes), ArchiveReader(archive_read_new())};
    if (!opened.reader) {
        error = QStringLiteral("out of memory");
        return {};
    }
    error = opened.source->Open();
    if (!error.isEmpty()) {
        return {};
    }
    archive* reader = opened.reader.get();
    // Only these formats are enabled; an archive of another kind ends in an error instead of being
    // unpacked.
    archive_read_support_format_zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    // The pointer stays valid when the result is moved to the caller, because the source lives on
    // the heap and only its owner moves.
    archive_read_set_callback_data(reader, opened.source.get());
    archive_read_set_read_callback(reader, &ArchiveSource::Read);
    archive_read_set_skip_callback(reader, &ArchiveSource::Skip);
    archive_read_set_seek_callback(reader, &ArchiveSource::Seek);
    if (archive_read_open1(reader) != ARCHIVE_OK) {
        error = ReaderError(reader);
        return {};
    }
    return opened;
}

// Stored names are UTF-8 when the archive says so; ZIP files made on Chinese Windows carry them in the ANSI
// code page without saying anything.
QString StoredName(archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    if (raw != nullptr) {
        const QByteArray bytes(raw);
        // Stateless makes a sequence cut off at the end count as an error, instead of being kept
        // for a next call. Bytes that are not UTF-8 take the code page path: D6 D0, a Chinese
        // character in GBK, fails because D0 cannot continue a sequence.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            return text;
        }
        return QString::fromStdString(platform::AnsiToUtf8(bytes.toStdString()));
    }
    // libarchive gives no plain name when it cannot express it in the current locale; the UTF-8
    // form may still exist.
    const char* converted = archive_entry_pathname_utf8(entry);
    return converted != nullptr ? QString::fromUtf8(converted) : QString();
}

// Why an entry of this kind is not unpacked; empty for plain files and folders.
QString KindRefusal(archive_entry* entry)
{
    // Tested before the file type, since a hard link entry can present itself as a regular file.
    if (archive_entry_hardlink(entry) != nullptr) {
        return QStringLiteral("a hard link");
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return {};
    case AE_IFLNK:
        return QStringLiteral("a symbolic link");
    default:
        return QStringLiteral("a device or special file");
    }
}

// The error and the log carry the full path and the technical reason; the status, meant for
// display, only the file name.
ArchiveResult Failed(const QString& archivePath, const QString& error)
{
    ArchiveResult result;
    result.error = QStringLiteral("%1: %2").arg(archivePath, error);
    result.status = QStringLiteral("解压缩失败：%1").arg(QFileInfo(archivePath).fileName());
    DebugLogText(QStringLiteral("Archive %1").arg(result.error));
    return result;
}

// First pass: every entry's name and kind, so that a hostile entry anywhere stops the archive before
// anything is written, and the total size for the progress.
ArchiveResult Plan(const QString& archivePath, std::vector<PlannedEntry>& planned)
{
    QString error;
    OpenArchive reader = OpenReader(archivePath, kListBlockBytes, error);
    if (!reader) {
        return Failed(archivePath, error);
    }
    ArchiveResult result;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // A warning still leaves a usable header, so the walk goes on. Any other status ends it, and
    // only the regular end of the archive counts as success below.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        const QString name = StoredName(entry);
        ConfinedEntryPath path = ConfineEntryPath(name);
        // The kind is looked at only when the name has passed, so the name's refusal is the one
        // reported.
        if (path.refusal.isEmpty()) {
            path.refusal = KindRefusal(entry);
        }
        if (!path.refusal.isEmpty()) {
            // A fresh result is returned, so the files listed so far do not go out with a refusal.
            ArchiveResult refused;
            refused.error = QStringLiteral("%1: entry \"%2\" refused: %3").arg(archivePath, name, path.refusal);
            refused.status = QStringLiteral("压缩包中有不安全的文件，已拒绝解压：%1").arg(name);
            DebugLogText(QStringLiteral("Archive %1").arg(refused.error));
            return refused;
        }
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        // An empty path is fine for a folder, where it stands for the target folder itself; a file
        // needs a name.
        if (path.relative.isEmpty() && !folder) {
            return Failed(archivePath, QStringLiteral("an entry without a name"));
        }
        // Folders are recorded too, as the second pass takes one header per planned entry. A size
        // that is unknown or negative counts as 0.
        planned.push_back({path.relative, folder, std::max<qint64>(archive_entry_size(entry), 0)});
        if (!folder) {
            result.files.append(path.relative);
        }
    }
    if (status != ARCHIVE_EOF) {
        return Failed(archivePath, ReaderError(reader.get()));
    }
    result.ok = true;
    return result;
}

// The percentage told to the caller, once per change.
class PercentReport
{
public:
    // At least 1, so that an archive of empty files does not divide by zero.
    PercentReport(const ArchiveOptions& options, qint64 total) : options_(options), total_(std::max<qint64>(total, 1))
    {}

    void Add(qint64 bytes)
    {
        done_ += bytes;
        // Whole percents, rounded down: 100 of 400 bytes give 25, and 3 of 400 give 0. The cap
        // matters when entries hold more data than their headers stated.
        Tell(static_cast<int>(std::min<qint64>(100, done_ * 100 / total_)));
    }

    // Entries without data never reach Add, so the closing 100 is told here.
    void Finish() { Tell(100); }

private:
    void Tell(int percent)
    {
        if (percent != told_ && options_.progress) {
            told_ = percent;
            options_.progress(percent);
        }
    }

    // Held by reference: the caller's options must outlive this object.
    const ArchiveOptions& options_;
    qint64 total_;
    qint64 done_ = 0;
    // No real percentage is -1, so the first report goes out even when it is 0.
    int told_ = -1;
};

// Second pass: writes the planned entries below the folder.
class Unpacker
{
public:
    Unpacker(const QString& archivePath, const QString& folder, const ArchiveOptions& options, qint64 total)
        : archivePath_(archivePath), folder_(QDir::cleanPath(QDir(folder).absolutePath())), options_(options),
          percent_(options, total)
    {}

    // Empty when all went well, else why not.
    QString Run(const std::vector<PlannedEntry>& planned)
    {
        if (!QDir().mkpath(folder_)) {
            return QStringLiteral("cannot create the folder ") + folder_;
        }
        // canonicalFilePath gives an empty string for a missing path, so the folder has to be
        // created first. With links resolved, a target folder that is itself reached through a
        // link still compares correctly in MakeFolder.
        root_ = QFileInfo(folder_).canonicalFilePath();
        QString error;
        OpenArchive reader = OpenReader(archivePath_, kUnpackBlockBytes, error);
        if (!reader) {
            return error;
        }
        archive_entry* entry = nullptr;
        for (const PlannedEntry& plan : planned) {
            // Also between entries: an archive of many small files may never fill a block.
            if (CancelAsked()) {
                return QStringLiteral("cancelled");
            }
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
                return ReaderError(reader.get());
            }
            // The planned path decides where the data goes; the header read in this pass serves
            // only the file's attributes.
            error = plan.folder ? MakeFolder(plan.relative) : WriteFile(reader.get(), entry, plan.relative);
            if (!error.isEmpty()) {
                return error;
            }
        }
        percent_.Finish();
        return {};
    }

    bool Cancelled() const { return cancelled_; }

private:
    bool CancelAsked()
    {
        // Once true it stays true without asking the caller again, and it lets ExtractArchive tell
        // a cancelled run from a failed one.
        cancelled_ = cancelled_ || (options_.cancelled && options_.cancelled());
        return cancelled_;
    }

    // A folder below the target folder, refusing one that a link already there leads elsewhere.
    QString MakeFolder(const QString& relative)
    {
        const QString path = relative.isEmpty() ? folder_ : folder_ + u'/' + relative;
        // Only folders that passed the check are remembered, which spares the disk work for
        // further files in the same folder.
        if (checkedFolders_.contains(path)) {
            return {};
        }
        if (!QDir().mkpath(path)) {
            return QStringLiteral("cannot create the folder ") + path;
        }
        const QString real = QFileInfo(path).canonicalFilePath();
        // The added slash keeps a neighbour out: for the root "/a/mod", "/a/mod2/x" starts with
        // the same letters but does not lie below it.
        if (real != root_ && !real.startsWith(root_ + u'/')) {
            DebugLogText(
                QStringLiteral("Archive %1: folder %2 leads outside %3, refused").arg(archivePath_, path, root_));
            return QStringLiteral("the folder %1 leads outside %2").arg(path, root_);
        }
        checkedFolders_.insert(path);
        return {};
    }

    QString WriteFile(archive* reader, archive_entry* entry, const QString& relative)
    {
        // "data/a.txt" first needs the folder "data"; "a.txt" has no slash and passes an empty
        // name, meaning the target folder.
        const qsizetype slash = relative.lastIndexOf(u'/');
        QString error = MakeFolder(slash < 0 ? QString() : relative.left(slash));
        if (!error.isEmpty()) {
            return error;
        }
        const QString target = folder_ + u'/' + relative;
        // One fixed name per target: what a killed unpack left there is taken again by the next one.
        QFile file(target + QStringLiteral(".unpack"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            return QStringLiteral("cannot create %1: %2").arg(file.fileName(), file.errorString());
        }
        error = CopyData(reader, file);
        if (error.isEmpty()) {
            // This comes after the last write, which would change the modification time again, and
            // before close, as setFileTime needs an open file.
            KeepAttributes(entry, file);
            file.close();
            std::error_code renameError;
            // This rename replaces an existing target, which QFile::rename would refuse. Until
            // then an older file of that name stays complete, whatever goes wrong while copying.
            std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(),
                                    QFile::encodeName(target).toStdString(), renameError);
            if (renameError) {
                error = QStringLiteral("cannot replace %1: %2")
                            .arg(target, QString::fromLocal8Bit(renameError.message().c_str()));
            }
        }
        // Reached after a failed copy, a cancellation or a failed rename; the temporary file is
        // closed before it is removed.
        if (!error.isEmpty()) {
            file.close();
            file.remove();
        }
        return error;
    }

    QString CopyData(archive* reader, QFile& file)
    {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int status = ARCHIVE_OK;
        // The block belongs to libarchive and holds only until the next call, so it is written
        // before the loop goes on.
        while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
            if (CancelAsked()) {
                return QStringLiteral("cancelled");
            }
            // Sparse entries skip ahead; the gap reads as zeros.
            if (offset != file.pos() && !file.seek(offset)) {
                return QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            }
            const qint64 count = static_cast<qint64>(size);
            if (file.write(static_cast<const char*>(block), count) != count) {
                return QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            }
            percent_.Add(count);
        }
        // Unlike for headers, a warning within the data is treated as a failure of the file.
        if (status != ARCHIVE_EOF) {
            return ReaderError(reader);
        }
        return {};
    }

    // The executable bit and the modification time; ownership and other bits are not taken from a download.
    static void KeepAttributes(archive_entry* entry, QFile& file)
    {
        if ((archive_entry_perm(entry) & 0100) != 0) {
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
        if (archive_entry_mtime_is_set(entry) != 0) {
            // In UTC: the same moment, without a time-zone look-up for every file of a large package.
            file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry), Qt::UTC),
                             QFileDevice::FileModificationTime);
        }
    }

    QString archivePath_;
    QString folder_;
    QString root_;
    const ArchiveOptions& options_;
    PercentReport percent_;
    QSet<QString> checkedFolders_;
    bool cancelled_ = false;
};

} // namespace

ArchiveResult ListArchive(const QString& archivePath)
{
    std::vector<PlannedEntry> planned;
    // The plan is dropped; callers get the file names or the reason for the refusal.
    return Plan(archivePath, planned);
}

ArchiveResult ExtractArchive(const QString& archivePath, const QString& folder, const ArchiveOptions& options)
{
    std::vector<PlannedEntry> planned;
    ArchiveResult result = Plan(archivePath, planned);
    // Nothing has been written to the folder at this point.
    if (!result.ok) {
        return result;
    }
    qint64 total = 0;
    for (const PlannedEntry& plan : planned) {
        total += plan.size;
    }
    Unpacker unpacker(archivePath, folder, options, total);
    const QString error = unpacker.Run(planned);
    if (error.isEmpty()) {
        return result;
    }
    ArchiveResult failed = Failed(archivePath, error);
    failed.cancelled = unpacker.Cancelled();
    // The full list of planned files, not only those written before the failure.
    failed.files = result.files;
    return failed;
}
