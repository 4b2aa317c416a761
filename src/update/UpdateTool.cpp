#include "update/UpdateTool.h"

#include "deployment/DeploymentSettings.h"
#include "net/NetworkManager.h"
#include "net/QtDebugLog.h"
#include "support/Digests.h"
#include "trust/Sha256.h"
#include "update/ArchiveEntryPath.h"
#include "update/ArchiveExtractor.h"
#include "update/InstallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// A folder text with "/" separators and a trailing "/" (empty stays empty).
QString AsFolder(const QString& folder)
{
    QString slashed = QDir::fromNativeSeparators(folder);
    // fromNativeSeparators converts backslashes on Windows only; this converts them everywhere.
    slashed.replace(u'\\', u'/');
    if (!slashed.isEmpty() && !slashed.endsWith(u'/')) {
        slashed += u'/';
    }
    return slashed;
}

// Path as a folder below BaseDir: a leading "$" stands for the resource folder, a leading ".\" is dropped.
QString RelativeTargetDir(const QString& path, const QString& resFolder)
{
    QString folder = path;
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    // For example "$\Data" with resource folder "Res" becomes "Res//Data/"; GetTargetDir collapses
    // the doubled delimiter afterwards.
    if (folder.startsWith(u'$')) {
        folder = AsFolder(resFolder) + folder.mid(1);
    } else if (folder.startsWith(QLatin1StringView("./"))) {
        folder = folder.mid(2);
    }
    return folder;
}

QString NewTempFile(const QString& stagingFolder)
{
    if (!stagingFolder.isEmpty() && !QDir().mkpath(stagingFolder)) {
        throw TUpdateError(QStringLiteral("cannot create %1").arg(stagingFolder));
    }
    QTemporaryFile file(AsFolder(stagingFolder.isEmpty() ? QDir::tempPath() : stagingFolder) +
                        QStringLiteral("tmpXXXXXX"));
    // The file has to outlive this object: it stays on disk, empty and closed, to hold its unique
    // name until the download fills it. From here on the tool has to delete it.
    file.setAutoRemove(false);
    if (!file.open()) {
        throw TUpdateError(QStringLiteral("cannot create a temporary file: ") + file.errorString());
    }
    return file.fileName();
}

QString DeployedText(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TUpdateServices DeployedUpdateServices()
{
    return {DeployedText(deployment::kSharePageBaseURL), DeployedText(deployment::kPhotoAlbumBaseURL)};
}

// TempFile is initialized before stagingFolder_, which is declared later, so it has to be made
// from the parameter and not from the member. Throws TUpdateError when the folder or the file
// cannot be created.
TUpdateTool::TUpdateTool(TUpdateItem& item, const QString& stagingFolder)
    : Item(item), TempFile(NewTempFile(stagingFolder)), stagingFolder_(stagingFolder)
{}

TUpdateTool::~TUpdateTool()
{
    if (DeleteTempOnFree) {
        DeleteTempFile();
    }
}

QString TUpdateTool::GetTargetDir() const
{
    // The operator's Path leads with "\" for the launcher folder itself: it is relative whatever it says.
    QString dir = AsFolder(BaseDir) + RelativeTargetDir(Item.Path, ResFolder);
    // BaseDir "C:\Game" with Path "\" gives "C:/Game/" + "/", which becomes "C:/Game/" here.
    dir.replace(QLatin1StringView("//"), QLatin1StringView("/"));
    return dir;
}

QString TUpdateTool::TargetRefusal() const
{
    QString folder = RelativeTargetDir(Item.Path, ResFolder);
    // GetTargetDir appends Path behind BaseDir, so a leading delimiter does not make it absolute,
    // and the check has to see it the same way. The "$" is already expanded at this point, so the
    // resource folder is checked along with the rest.
    while (folder.startsWith(u'/')) {
        folder.remove(0, 1);
    }
    const ConfinedEntryPath confinedFolder = ConfineEntryPath(folder);
    if (!confinedFolder.refusal.isEmpty()) {
        return QStringLiteral("Path: ") + confinedFolder.refusal;
    }
    const ConfinedEntryPath file = ConfineEntryPath(Item.FileName);
    if (!file.refusal.isEmpty()) {
        return QStringLiteral("FileName: ") + file.refusal;
    }
    if (file.relative.isEmpty()) {
        return QStringLiteral("FileName: no file name");
    }
    return {};
}

void TUpdateTool::DeleteTempFile()
{
    if (!TempFile.isEmpty() && QFile::exists(TempFile)) {
        QFile::remove(TempFile);
    }
}

void TUpdateTool::Status(const QString& text) const
{
    if (OnStatus) {
        OnStatus(Item, text);
    }
}

void TUpdateTool::Progress(qint64 total, qint64 done) const
{
    if (OnProgress) {
        OnProgress(Item, total, done);
    }
}

QNetworkAccessManager& TUpdateTool::Network()
{
    return ThreadNetworkManager();
}

bool TUpdateTool::NeedUpdate()
{
    if (OnCheck) {
        // A handler that leaves the flag alone means no update.
        bool needUpdate = false;
        OnCheck(Item, needUpdate);
        return needUpdate;
    }
    Status(QStringLiteral("正在检查：") + Item.FileName);
    const QString target = GetTargetFile();
    if (!QFileInfo::exists(target)) {
        return true;
    }
    // Without a Code there is nothing to compare with: an existing file counts as current whatever
    // it holds, and the entry is fetched again only once the file is gone.
    if (Item.Code.isEmpty()) {
        return false;
    }
    try {
        return QString::fromStdString(MD5OfFile(target.toStdString())).compare(Item.Code, Qt::CaseInsensitive) != 0;
    } catch (const std::runtime_error& error) {
        // A file that cannot be read cannot be current either.
        DebugLogText(QStringLiteral("MD5 失败 ") + QString::fromStdString(error.what()));
        return true;
    }
}

void TUpdateTool::Execute()
{
    // Checked before anything is fetched: a name that would leave the launcher folder is never written.
    const QString refusal = TargetRefusal();
    if (!refusal.isEmpty()) {
        DebugLogText(QStringLiteral("更新拒绝 %1: %2").arg(Item.FileName, refusal));
        Status(QStringLiteral("更新失败：") + Item.FileName);
        return;
    }
    if (!NeedUpdate()) {
        return;
    }
    // An entry that nothing signed vouches for is not even fetched.
    if (const TrustRefusal unchecked = Sha256Refusal(); unchecked != TrustRefusal::None) {
        Refuse(unchecked, Item.Sha256);
        Status(RefusalStatusText());
        return;
    }
    Status(QStringLiteral("正在更新：") + Item.FileName);
    Prepare();
    if (Download()) {
        Status(QStringLiteral("更新完成：") + Item.FileName);
        Install();
    } else {
        Status(Refusal != TrustRefusal::None ? RefusalStatusText() : QStringLiteral("更新失败：") + Item.FileName);
    }
}

TrustRefusal TUpdateTool::Sha256Refusal() const
{
    if (!RequireSha256) {
        return TrustRefusal::None;
    }
    if (Item.Sha256.trimmed().isEmpty()) {
        return TrustRefusal::DigestMissing;
    }
    if (!ParseSha256Hex(Item.Sha256.trimmed().toStdString())) {
        return TrustRefusal::DigestMalformed;
    }
    return TrustRefusal::None;
}

void TUpdateTool::Refuse(TrustRefusal refusal, const QString& detail)
{
    Refusal = refusal;
    DebugLogText(QString::fromStdString(RefusalLogLine(refusal, Item.FileName.toStdString(), detail.toStdString())));
}

QString TUpdateTool::RefusalStatusText() const
{
    return QString::fromStdString(RefusalStatus(Refusal, Item.FileName.toStdString()));
}

bool TUpdateTool::TempFileMatchesSha256()
{
    if (!RequireSha256) {
        return true;
    }
    const DigestCheckResult checked = CheckFileSha256(TempFile.toStdString(), Item.Sha256.trimmed().toStdString());
    if (checked.Matches()) {
        return true;
    }
    Refuse(RefusalOf(checked.check), QString::fromStdString(checked.error.empty() ? checked.actualHex : checked.error));
    return false;
}

void TUpdateTool::Install()
{
    // TempFile exists from construction on, so its presence alone proves nothing; without the flag
    // an empty file could replace a good one.
    if (!Downloaded || !QFileInfo::exists(TempFile)) {
        return;
    }
    // Install is public and can be called without Execute, so the target is checked here too. At
    // this stage a refusal throws instead of sending a status text.
    const QString refusal = TargetRefusal();
    if (!refusal.isEmpty()) {
        throw TUpdateError(QStringLiteral("refused target of %1: %2").arg(Item.FileName, refusal));
    }
    const QString dir = GetTargetDir();
    if (!QDir().mkpath(dir)) {
        throw TUpdateError(QStringLiteral("cannot create %1").arg(dir));
    }
    if (!Item.Zip) {
        InstallFile(TempFile, dir + Item.FileName);
        return;
    }
    InstallArchive(dir);
}

void TUpdateTool::InstallArchive(const QString& targetDir)
{
    if (!UnpackTempFile()) {
        // The cleanup object below does not exist yet, and a failed unpack may have left some
        // files behind.
        QDir(ExtractDir).removeRecursively();
        Status(QStringLiteral("更新失败：") + Item.FileName);
        return;
    }
    // Removed whatever happens to the copies.
    struct RemoveFolder
    {
        QString folder;
        ~RemoveFolder() { QDir(folder).removeRecursively(); }
    } cleanup{ExtractDir};
    // The file that Code describes goes in last: until it is in place the entry still needs updating, so
    // that a launcher killed half-way through installs the archive again on its next start.
    QStringList order = ArchiveFiles;
    // Brought into relative form by the same function that checks entry paths, so that it can be
    // compared with the archive's names.
    const QString named = ConfineEntryPath(Item.FileName).relative;
    // With FileName "b.dat", the files a.dat, b.dat, c.dat are installed as a.dat, c.dat, b.dat.
    // If the archive has no such file, the order stays as it was.
    std::stable_partition(order.begin(), order.end(), [&named](const QString& name) { return name != named; });
    for (const QString& name : std::as_const(order)) {
        // An exception here ends the loop: files already installed stay, and the rest go with
        // ExtractDir.
        InstallFile(ExtractDir + name, targetDir + name);
        QFile::remove(ExtractDir + name);
    }
}

// ExtractDir is set before anything can fail, so a caller can remove a half-filled folder.
// ArchiveFiles is cleared first and filled only on success, so a failure never leaves an earlier
// list behind.
bool TUpdateTool::UnpackTempFile()
{
    ArchiveFiles.clear();
    ExtractDir = AsFolder(stagingFolder_.isEmpty() ? QDir::tempPath() : stagingFolder_) +
                 QString::fromStdString(NewHexId()) + u'/';
    if (!QDir().mkpath(ExtractDir)) {
        DebugLogText(QStringLiteral("解压失败 %1: cannot create %2").arg(Item.FileName, ExtractDir));
        return false;
    }
    const ArchiveResult unpacked = ExtractArchive(TempFile, ExtractDir);
    if (!unpacked.ok) {
        DebugLogText(QStringLiteral("解压失败 %1: %2").arg(Item.FileName, unpacked.error));
        return false;
    }
    ArchiveFiles = unpacked.files;
    return true;
}

QStringList TUpdateTool::UnpackFiles()
{
    QStringList files;
    if (!Item.Zip) {
        // This is the folder TempFile shares with other temporary files, not one made for this
        // entry: unlike the ExtractDir of an archive, it must not be removed as a whole by the
        // caller.
        ExtractDir = AsFolder(QFileInfo(TempFile).absolutePath());
        files << TempFile;
        return files;
    }
    if (!UnpackTempFile()) {
        // For an archive, an empty list can mean that unpacking failed; the reason is only in the
        // log.
        return files;
    }
    for (const QString& name : std::as_const(ArchiveFiles)) {
        files << ExtractDir + name;
    }
    return files;
}
