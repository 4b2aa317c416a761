#include "update/UpgradeJob.h"

#include "net/FileDownload.h"
#include "net/HttpCall.h"
#include "net/NetworkManager.h"
#include "net/QtDebugLog.h"
#include "net/SignedDocumentCall.h"
#include "platform/AtomicFile.h"
#include "trust/Sha256.h"
#include "trust/TrustRefusal.h"
#include "update/ArchiveExtractor.h"
#include "update/UpgradeVersion.h"

#include <QFile>

#include <stdexcept>
#include <thread>

namespace {

constexpr qint64 kVersionFileMaxBytes = 64 * 1024;
// Passes of one package, each a download and an unpack of what came.
constexpr int kMaxPasses = 2;

QString Name(const char16_t* name)
{
    return QString::fromUtf16(name);
}

// Stands beside the full package while it is being unpacked. Game.exe alone does not say that the full
// package is in place: it may be the first file of an unpack that a killed launcher never finished.
QString UnpackingMark(const QString& package)
{
    return package + QStringLiteral(".unpacking");
}

// A package left by an earlier run goes; its partial file stays, so that a download broken off (the stop
// button, a lost connection) goes on where it stopped.
void DeletePackage(const QString& path, const QString& logText)
{
    if (QFile::exists(path)) {
        DebugLogText(logText);
        QFile::remove(path);
    }
}

} // namespace

TUpgradeJob::TUpgradeJob(std::shared_ptr<TUpgradeSession> session, TUpgradeSettings settings)
    : session_(std::move(session)), settings_(std::move(settings))
{}

void TUpgradeJob::Run()
{
    QNetworkAccessManager& network = ThreadNetworkManager();
    for (;;) {
        const int stage = session_->UpgradeStage;
        if (stage >= UpgradeStages::kDone) {
            break;
        }
        try {
            switch (stage) {
            case UpgradeStages::kFetchInformation:
                GetUpgrade(network);
                break;
            case UpgradeStages::kDownload:
                Download(network);
                break;
            case UpgradeStages::kFinish:
                FinishUpgrade();
                break;
            default:
                session_->UpgradeStage = UpgradeStages::kDone;
                break;
            }
        } catch (const std::exception& error) {
            DebugLogText(QStringLiteral("更新异常 ") + QString::fromUtf8(error.what()));
            session_->SetFailure(QStringLiteral("更新异常..."));
            session_->UpgradeStage = UpgradeStages::kDone;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TUpgradeJob::AddPackage(const QString& name, const QString& sha256)
{
    TDownLoadFile& file = session_->AddFile();
    file.FSha256 = sha256.trimmed();
    file.FKind = TDownLoadFile::kZipPackage;
    file.FFileName = name;
    file.FFilePath = settings_.gameFolder;
    file.FFullName = settings_.gameFolder + name;
    file.FURL = settings_.winURL + name + settings_.resVer;
    DebugLogText(QStringLiteral(" sFileName ") + file.FFileName);
    DebugLogText(QStringLiteral(" sFullName ") + file.FFullName);
    DebugLogText(QStringLiteral(" ver ") + settings_.resVer);
    DebugLogText(QStringLiteral(" sUrl ") + file.FURL);
    DebugLogText(QStringLiteral(" sFilePath ") + file.FFilePath);
}

void TUpgradeJob::GetUpgrade(QNetworkAccessManager& network)
{
    session_->SetStatusText(QStringLiteral("正在取得更新信息..."));
    const QString& game = settings_.gameFolder;
    const QString mainPackage = game + Name(kMainPackageName);
    const bool fullPackage = !QFile::exists(game + QStringLiteral("Game.exe")) || settings_.forceFull ||
                             QFile::exists(UnpackingMark(mainPackage));
    if (fullPackage) {
        settings_.forceFull = false;
        DeletePackage(mainPackage, QStringLiteral("删除文件1 ") + Name(kMainPackageName));
        AddPackage(Name(kMainPackageName), {});
        DebugLogText(QStringLiteral(" GetUpgrade down main package "));
    }

    const QString versionUrl = settings_.winURL + Name(kVersionFileName);
    DebugLogText(QStringLiteral(" GetUpgrade ") + versionUrl);
    HttpRequest request{.url = versionUrl,
                        .noCache = true,
                        .transferTimeout = settings_.transferTimeout,
                        .maxBytes = kVersionFileMaxBytes};
    request.cancelled = [this] { return Stopped(); };
    TrustRefusal refusal = TrustRefusal::None;
    const HttpResult answer = FetchSignedDocument(network, request, settings_.trust, &refusal);
    if (refusal != TrustRefusal::None) {
        // Whatever a refused version file names may be anything: no package is fetched on its word, not
        // even the main package listed already.
        session_->SetFailure(QString::fromStdString(RefusalStatus(refusal)));
        session_->CurrentIndex = -1;
        session_->UpgradeStage = UpgradeStages::kFinish;
        return;
    }
    const UpgradeVersionDocument document = answer.ok ? ReadVersionDocument(answer.body) : UpgradeVersionDocument{};
    if (fullPackage) {
        // The main package was listed first; its digest is the version file's word.
        session_->File(0)->FSha256 = document.mainSha256.trimmed();
    }
    const QString remote = document.version;
    if (!answer.ok) {
        DebugLogText(QStringLiteral(" GetUpgrade 版本文件取得失败 ") + answer.error);
    } else if (remote.isEmpty()) {
        // An error page served with 200, for one: taken as the local copy it would fetch the patch at every
        // start from then on. Without a version there is nothing to decide.
        if (!answer.body.trimmed().isEmpty()) {
            DebugLogText(QStringLiteral(" GetUpgrade 版本文件无法解析 ") + versionUrl);
        }
    } else {
        const QString localCopy = game + Name(kVersionFileName);
        DebugLogText(QStringLiteral(" sFileName ") + localCopy);
        QString local;
        QFile localFile(localCopy);
        if (localFile.open(QIODevice::ReadOnly)) {
            local = VersionOfDocument(localFile.read(kVersionFileMaxBytes));
        }
        versionText_ = answer.body;
        versionPending_ = true;
        // The full package takes the game folder back to its own version, whatever the local copy says: the
        // current patch follows it, or a repair would undo the patch.
        if (CheckVersionNeedUpate(local, remote) || fullPackage) {
            DebugLogText(QStringLiteral(" GetUpgrade down small package "));
            DeletePackage(game + Name(kPatchPackageName), QStringLiteral("删除文件2 ") + Name(kPatchPackageName));
            AddPackage(Name(kPatchPackageName), document.patchSha256);
        } else {
            StoreVersionCopy();
        }
    }

    if (session_->FileCount() > 0) {
        session_->UpgradeStage = UpgradeStages::kDownload;
    } else {
        session_->CurrentIndex = -1;
        session_->UpgradeStage = UpgradeStages::kFinish;
    }
}

void TUpgradeJob::Download(QNetworkAccessManager& network)
{
    session_->SetStatusText(QStringLiteral("正在下载更新软件..."));
    bool mainDone = false;
    bool patchDone = false;
    for (int index = 0; index < session_->FileCount(); ++index) {
        TDownLoadFile& file = *session_->File(index);
        session_->CurrentIndex = index;
        if (!file.FDone) {
            ProcessFile(network, file);
        }
        mainDone = mainDone || (file.FFileName == Name(kMainPackageName) && file.FDone);
        patchDone = patchDone || (file.FFileName == Name(kPatchPackageName) && file.FDone);
    }
    // The local copy says which version the game folder holds: only a patch in place moves it on, so that a
    // failed or stopped patch is fetched again next time. A full package without its patch leaves the folder
    // at a version that no copy names: without one, the next start fetches the patch.
    if (patchDone) {
        StoreVersionCopy();
    } else if (mainDone) {
        QFile::remove(settings_.gameFolder + Name(kVersionFileName));
    }
    session_->CurrentIndex = -1;
    session_->UpgradeStage = UpgradeStages::kFinish;
}

// At most two passes, each a download followed by an unpack of what came. A failed unpack takes the package
// and its partial file away first, so that the second pass fetches it whole: unpacking the same bytes again
// cannot help, and a partial file of another version of the package resumed into it is the likely cause.
void TUpgradeJob::ProcessFile(QNetworkAccessManager& network, TDownLoadFile& file)
{
    QString failure = DigestRefusal(file);
    if (!failure.isEmpty()) {
        session_->SetFailure(failure);
        return;
    }
    while (!file.FCancel && file.FAttempts < kMaxPasses) {
        ++file.FAttempts;
        file.FPhase = TDownLoadFile::kPhaseDownload;
        DebugLogText(QStringLiteral("下载文件 FURL ") + file.FURL);
        failure = DownloadWithResumption(network, file);
        if (!failure.isEmpty() || file.FCancel) {
            continue;
        }
        if (file.FKind != TDownLoadFile::kZipPackage) {
            return;
        }
        file.FPhase = TDownLoadFile::kPhaseUnpack;
        const QString gameExe = settings_.gameFolder + QStringLiteral("Game.exe");
        DebugLogText(QStringLiteral("DownLoad 删除 ") + gameExe +
                     (QFile::exists(gameExe) ? QString() : QStringLiteral("   文件不存在")));
        failure = Unpack(file);
        if (failure.isEmpty()) {
            DebugLogText(QStringLiteral("解压文件 FFullName ") + file.FFullName);
            DebugLogText(QStringLiteral("解压文件 FFilePath ") + file.FFilePath);
            ModifyExeFileName(file.FFilePath, settings_.fileDescription);
            file.FDone = true;
            return;
        }
        if (file.FCancel) {
            // Stopped in the middle: the package itself is sound and stays.
            return;
        }
        DebugLogText(QStringLiteral("删除无法解压的文件 ") + file.FFullName);
        QFile::remove(file.FFullName);
        QFile::remove(PartialFilePath(file.FFullName));
        file.FReceived = false;
    }
    if (!file.FCancel && !failure.isEmpty()) {
        session_->SetFailure(failure);
    }
}

QString TUpgradeJob::DigestRefusal(const TDownLoadFile& file) const
{
    if (!settings_.trust) {
        return {};
    }
    const TrustRefusal refusal = file.FSha256.isEmpty()                        ? TrustRefusal::DigestMissing
                                 : !ParseSha256Hex(file.FSha256.toStdString()) ? TrustRefusal::DigestMalformed
                                                                               : TrustRefusal::None;
    if (refusal == TrustRefusal::None) {
        return {};
    }
    DebugLogText(
        QString::fromStdString(RefusalLogLine(refusal, file.FFullName.toStdString(), file.FSha256.toStdString())));
    return QString::fromStdString(RefusalStatus(refusal, file.FFileName.toStdString()));
}

QString TUpgradeJob::DownloadWithResumption(QNetworkAccessManager& network, TDownLoadFile& file)
{
    DownloadRequest request;
    request.http.url = file.FURL;
    request.http.maxRedirects = 5;
    request.http.maxBytes = settings_.maxPackageBytes;
    request.http.transferTimeout = settings_.transferTimeout;
    request.http.progress = [&file](qint64 received, qint64 total) {
        file.FSize = total;
        file.FPosition = received;
    };
    request.http.cancelled = [&file] { return file.FCancel.load(); };
    request.target = file.FFullName;
    request.resume = true;
    // The package as it comes is checked before anything is unpacked from it.
    if (settings_.trust) {
        request.expectedSha256 = file.FSha256.toLatin1();
    }
    file.FPosition = 0;
    file.FSize = 0;
    const DownloadResult result = DownloadFile(network, request);
    if (!result.ok) {
        DebugLogText(QStringLiteral("下载失败 %1: %2").arg(file.FURL, result.error));
        if (settings_.trust && result.failure == HttpFailure::Check && !result.sha256.isEmpty() &&
            result.sha256 != request.expectedSha256.toLower()) {
            DebugLogText(QString::fromStdString(RefusalLogLine(
                TrustRefusal::DigestMismatch, file.FFullName.toStdString(), result.sha256.toStdString())));
            return QString::fromStdString(RefusalStatus(TrustRefusal::DigestMismatch, file.FFileName.toStdString()));
        }
        return QStringLiteral("更新包下载失败：") + file.FFileName;
    }
    file.FSize = result.size;
    file.FPosition = result.size;
    file.FReceived = true;
    return {};
}

QString TUpgradeJob::Unpack(TDownLoadFile& file)
{
    file.FPosition = 0;
    file.FSize = 100;
    const bool mainPackage = file.FFileName == Name(kMainPackageName);
    const QString mark = UnpackingMark(file.FFullName);
    if (mainPackage) {
        QFile marking(mark);
        if (!marking.open(QIODevice::WriteOnly)) {
            DebugLogText(QStringLiteral("解压标记失败 %1: %2").arg(mark, marking.errorString()));
            return QStringLiteral("解压缩失败：") + file.FFileName;
        }
    }
    const ArchiveResult result = ExtractArchive(file.FFullName, file.FFilePath,
                                                {.progress = [&file](int percent) { file.FPosition = percent; },
                                                 .cancelled = [&file] { return file.FCancel.load(); }});
    if (!result.ok) {
        session_->SetStatusText(result.status);
        return result.status;
    }
    if (mainPackage && !QFile::remove(mark)) {
        DebugLogText(QStringLiteral("解压标记删除失败 ") + mark);
    }
    return {};
}

void TUpgradeJob::StoreVersionCopy()
{
    if (!versionPending_) {
        return;
    }
    versionPending_ = false;
    const QString path = settings_.gameFolder + Name(kVersionFileName);
    try {
        platform::ReplaceFileContents(QFile::encodeName(path).toStdString(), versionText_.toStdString());
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("版本文件保存失败 ") + QString::fromUtf8(error.what()));
    }
}

void TUpgradeJob::FinishUpgrade()
{
    // A package that failed keeps its failure in view.
    if (session_->FailureText().isEmpty()) {
        session_->SetStatusText(QStringLiteral("更新完成..."));
    }
    const QString envJson = settings_.gameFolder + QStringLiteral("env.json");
    if (QFile::exists(envJson) && settings_.rewriteEnvJson) {
        settings_.rewriteEnvJson(envJson);
    }
    session_->UpgradeStage = UpgradeStages::kDone;
}
