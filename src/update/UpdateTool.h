#pragma once

#include "directory/UpdateItems.h"
#include "trust/TrustRefusal.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// An error that ends one update entry without a failure text of its own (a picture that cannot be
// fetched, a file that cannot be installed). The manager logs it and goes on with the next entry.
class TUpdateError : public std::runtime_error
{
public:
    explicit TUpdateError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Limits of every transfer of an update.
struct TUpdateLimits
{
    // Nothing moved for this long: the transfer fails.
    std::chrono::milliseconds transferTimeout{30000};
    // A downloaded file larger than this fails (an endless body ends here).
    qint64 maxFileBytes = 4LL * 1024 * 1024 * 1024;
    // Share pages, album pages and album pictures.
    qint64 maxPageBytes = 32LL * 1024 * 1024;
};

// Base addresses of the outside services that share pages and photo albums lead to (the deployment's
// SharePageBaseURL and PhotoAlbumBaseURL unless changed).
struct TUpdateServices
{
    QString sharePageBase;
    QString photoAlbumBase;
};
TUpdateServices DeployedUpdateServices();

// Brings one update entry up to date: decides whether it needs updating (file missing or MD5 different),
// resolves the real address where the entry points at a share page or an album, downloads into a
// temporary file and installs the result, unpacking archives. One tool serves one entry once; it runs on
// the window's thread, and every transfer waits in a local event loop, so the window stays responsive
// (and its handlers may run) meanwhile.
class TUpdateTool
{
public:
    using StatusEvent = std::function<void(const TUpdateItem& item, const QString& text)>;
    using ProgressEvent = std::function<void(const TUpdateItem& item, qint64 total, qint64 done)>;
    using ItemEvent = std::function<void(const TUpdateItem& item)>;
    using CheckEvent = std::function<void(const TUpdateItem& item, bool& needUpdate)>;

    // Takes a fresh empty temporary file, in `stagingFolder` (created when missing) when one is given, else
    // in the system temporary folder. ExtractDir is made in the same place.
    explicit TUpdateTool(TUpdateItem& item, const QString& stagingFolder = {});
    // Deletes the temporary file unless DeleteTempOnFree was cleared.
    virtual ~TUpdateTool();
    TUpdateTool(const TUpdateTool&) = delete;
    TUpdateTool& operator=(const TUpdateTool&) = delete;

    // The tool for the item's download kind.
    static std::unique_ptr<TUpdateTool> CreateTool(TUpdateItem& item, const QString& stagingFolder = {});

    // What the download counts in its progress: bytes of a file, pictures of an album.
    virtual qint64 GetTotal() const = 0;
    // Resolves the real download address; nothing for a plain address.
    virtual void Prepare() {}
    // Downloads into TempFile; true when it did.
    virtual bool Download() = 0;

    // Whether the entry's file is missing or differs from Code (letter case ignored); OnCheck, when set,
    // decides instead.
    bool NeedUpdate();
    // Check, prepare, download, install, with their status texts. TUpdateError leaves it.
    void Execute();
    // Puts the downloaded file, or the archive's files, into the target folder.
    void Install();
    // The full paths of what was downloaded, without installing: the files of an archive unpacked into a
    // new ExtractDir (left for the caller), or TempFile itself.
    QStringList UnpackFiles();

    // The target folder of the entry with a trailing "/": BaseDir followed by Path, where a leading "$"
    // stands for ResFolder and a leading ".\" is dropped; doubled delimiters collapse.
    QString GetTargetDir() const;
    QString GetTargetFile() const { return GetTargetDir() + Item.FileName; }
    // Why Path or FileName may not be written (it would leave BaseDir); empty when it may.
    QString TargetRefusal() const;
    void DeleteTempFile();

    // The entry served (a share page tool may rewrite its Url).
    TUpdateItem& Item;
    QString ExtractDir;
    QString TempFile;
    QStringList ArchiveFiles;
    bool Downloaded = false;
    bool DeleteTempOnFree = true;
    ItemEvent OnDownloadEnd;
    ItemEvent OnDownloadBegin;
    StatusEvent OnStatus;
    ProgressEvent OnProgress;
    // The launcher folder; a trailing delimiter is added where it lacks one.
    QString BaseDir;
    CheckEvent OnCheck;
    // The folder "$" stands for, relative to BaseDir.
    QString ResFolder;
    TUpdateLimits Limits;
    TUpdateServices Services = DeployedUpdateServices();
    // Set in a launcher with operator keys: the download must have the entry's Sha256, which a signed
    // document named, or nothing of it is installed.
    bool RequireSha256 = false;
    // Why the entry was refused under RequireSha256 (its Sha256 missing or malformed, or the download not
    // the file it names); TrustRefusal::None otherwise.
    TrustRefusal Refusal = TrustRefusal::None;

    // Under RequireSha256, why the entry cannot be checked before anything is fetched (no Sha256, or not
    // 64 hexadecimal digits); TrustRefusal::None when it can, and always without RequireSha256.
    TrustRefusal Sha256Refusal() const;
    // Records a refusal and logs it under the entry's name; the player's status is RefusalStatusText.
    void Refuse(TrustRefusal refusal, const QString& detail);
    QString RefusalStatusText() const;

protected:
    // Under RequireSha256, whether TempFile is the file the entry's Sha256 names (a refusal is recorded
    // when not); true without RequireSha256. For tools that assemble TempFile themselves: a plain download
    // checks the digest as the bytes arrive.
    bool TempFileMatchesSha256();
    void Status(const QString& text) const;
    void Progress(qint64 total, qint64 done) const;
    // The network access of the thread the tool runs on.
    QNetworkAccessManager& Network();

private:
    // Unpacks TempFile into a new ExtractDir and lists its files in ArchiveFiles; false when the archive
    // cannot be read (logged).
    bool UnpackTempFile();
    void InstallArchive(const QString& targetDir);

    // Where TempFile and ExtractDir are made; the system temporary folder when empty.
    QString stagingFolder_;
};
