#include "update/DownLoads.h"

#include "net/FileDownload.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"
#include "platform/AtomicFile.h"
#include "update/ArchiveExtractor.h"
#include "update/UpgradeVersion.h"

#include <QFile>
#include <QNetworkAccessManager>

#include <stdexcept>

namespace {

constexpr qint64 kVersionFileMaxBytes = 64 * 1024;
constexpr int kMaxAttempts = 2;

QString Name(const char16_t* name)
{
    return QString::fromUtf16(name);
}

// A package left by an earlier run goes; its partial file stays, so that a download broken off (the stop
// button, a lost connection) goes on where it stopped.
// Stands beside the full package while it is being unpacked. Game.exe alone does not say that the full
// package is in place: it may be the first file of an unpack that a killed launcher never finished.
QString UnpackingMark(const QString& package)
{
    return package + QStringLiteral(".unpacking");
}

void DeletePackage(const QString& path, const QString& logText)
{
    if (QFile::exists(path)) {
        DebugLogText(logText);
        QFile::remove(path);
    }
}

} // namespace

TDownLoads::TDownLoads(TUpgradeSession& session, TUpgradeSettings settings, QObject* parent)
    : QThread(parent), session_(session), settings_(std::move(settings))
{}

TDownLoads::~TDownLoads()
{
    session_.Stop();
    requestInterruption();
    wait();
}

void TDownLoads::run()
{
    QNetworkAccessManager network;
    while (!isInterruptionRequested()) {
        const int stage = session_.UpgradeStage;
        if (stage == UpgradeStages::kEnded || stage >= UpgradeStages::kDone) {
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
                session_.UpgradeStage = UpgradeStages::kDone;
                break;
            }
        } catch (const std::exception& error) {
            DebugLogText(QStringLiteral("更新异常 ") + QString::fromUtf8(error.what()));
            session_.UpgradeStage = UpgradeStages::kDone;
        }
        msleep(1);
    }
}

void TDownLoads::AddPackage(const QString& name)
{
    TDownLoadFile& file = session_.AddFile();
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

void TDownLoads::GetUpgrade(QNetworkAccessManager& network)
{
    session_.SetStatusText(QStringLiteral("正在取得更新信息..."));
    const QString& game = settings_.gameFolder;
    const QString mainPackage = game + Name(kMainPackageName);
    if (!QFile::exists(game + QStringLiteral("Game.exe")) || settings_.forceFull ||
        QFile::exists(UnpackingMark(mainPackage))) {
        settings_.forceFull = false;
        DeletePackage(game + Name(kMainPackageName), QStringLiteral("删除文件1 ") + Name(kMainPackageName));
        AddPackage(Name(kMainPackageName));
        DebugLogText(QStringLiteral(" GetUpgrade down main package "));
    }

    const QString versionUrl = settings_.winURL + Name(kVersionFileName);
    DebugLogText(QStringLiteral(" GetUpgrade ") + versionUrl);
    HttpRequest request{.url = versionUrl,
                        .noCache = true,
                        .transferTimeout = settings_.transferTimeout,
                        .maxBytes = kVersionFileMaxBytes};
    request.cancelled = [this] { return session_.Stopped() || isInterruptionRequested(); };
    const HttpResult answer = HttpFetch(network, request);
    if (!answer.ok) {
        DebugLogText(QStringLiteral(" GetUpgrade 版本文件取得失败 ") + answer.error);
    } else if (!answer.body.trimmed().isEmpty()) {
        const QString remote = VersionOfDocument(answer.body);
        const QString localCopy = game + Name(kVersionFileName);
        DebugLogText(QStringLiteral(" sFileName ") + localCopy);
        QString local;
        QFile localFile(localCopy);
        if (localFile.open(QIODevice::ReadOnly)) {
            local = VersionOfDocument(localFile.read(kVersionFileMaxBytes));
        }
        versionText_ = answer.body;
        versionPending_ = true;
        if (CheckVersionNeedUpate(local, remote)) {
            DebugLogText(QStringLiteral(" GetUpgrade down small package "));
            DeletePackage(game + Name(kPatchPackageName), QStringLiteral("删除文件2 ") + Name(kPatchPackageName));
            AddPackage(Name(kPatchPackageName));
        } else {
            StoreVersionCopy();
        }
    }

    if (session_.FileCount() > 0) {
        session_.UpgradeStage = UpgradeStages::kDownload;
    } else {
        session_.CurrentIndex = -1;
        session_.UpgradeStage = UpgradeStages::kFinish;
    }
}

void TDownLoads::Download(QNetworkAccessManager& network)
{
    session_.SetStatusText(QStringLiteral("正在下载更新软件..."));
    bool patchDone = false;
    for (int index = 0; index < session_.FileCount(); ++index) {
        TDownLoadFile& file = *session_.File(index);
        session_.CurrentIndex = index;
        if (!file.FDone) {
            ProcessFile(network, file);
        }
        patchDone = patchDone || (file.FFileName == Name(kPatchPackageName) && file.FDone);
    }
    // The local copy says which version the game folder holds: only a patch in place moves it on, so that a
    // failed or stopped patch is fetched again next time.
    if (patchDone) {
        StoreVersionCopy();
    }
    session_.CurrentIndex = -1;
    session_.UpgradeStage = UpgradeStages::kFinish;
}

void TDownLoads::ProcessFile(QNetworkAccessManager& network, TDownLoadFile& file)
{
    while (!file.FCancel) {
        if (file.FReceived) {
            if (file.FKind != TDownLoadFile::kZipPackage) {
                return;
            }
            file.FPhase = TDownLoadFile::kPhaseUnpack;
            const QString gameExe = settings_.gameFolder + QStringLiteral("Game.exe");
            DebugLogText(QStringLiteral("DownLoad 删除 ") + gameExe +
                         (QFile::exists(gameExe) ? QString() : QStringLiteral("   文件不存在")));
            if (Unpack(file)) {
                DebugLogText(QStringLiteral("解压文件 FFullName ") + file.FFullName);
                DebugLogText(QStringLiteral("解压文件 FFilePath ") + file.FFilePath);
                ModifyExeFileName(file.FFilePath, settings_.fileDescription);
                file.FDone = true;
                return;
            }
            // Unpacking the same bytes again cannot help: the second pass downloads the package anew (a
            // partial file of another version continued into it, for one).
            QFile::remove(file.FFullName);
            file.FReceived = false;
            if (file.FAttempts >= kMaxAttempts || file.FCancel) {
                return;
            }
        } else {
            if (file.FAttempts >= kMaxAttempts || file.FCancel) {
                return;
            }
            file.FPhase = TDownLoadFile::kPhaseDownload;
            DebugLogText(QStringLiteral("下载文件 FURL ") + file.FURL);
            DownloadWithResumption(network, file);
        }
        ++file.FAttempts;
    }
}

void TDownLoads::DownloadWithResumption(QNetworkAccessManager& network, TDownLoadFile& file)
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
    request.http.cancelled = [this, &file] { return file.FCancel || isInterruptionRequested(); };
    request.target = file.FFullName;
    request.resume = true;
    file.FPosition = 0;
    file.FSize = 0;
    const DownloadResult result = DownloadFile(network, request);
    if (!result.ok) {
        DebugLogText(QStringLiteral("下载失败 %1: %2").arg(file.FURL, result.error));
        return;
    }
    file.FSize = result.size;
    file.FPosition = result.size;
    file.FReceived = true;
}

bool TDownLoads::Unpack(TDownLoadFile& file)
{
    file.FPosition = 0;
    file.FSize = 100;
    const bool mainPackage = file.FFileName == Name(kMainPackageName);
    const QString mark = UnpackingMark(file.FFullName);
    if (mainPackage) {
        QFile marking(mark);
        if (!marking.open(QIODevice::WriteOnly)) {
            DebugLogText(QStringLiteral("解压标记失败 %1: %2").arg(mark, marking.errorString()));
            return false;
        }
    }
    const ArchiveResult result = ExtractArchive(file.FFullName, file.FFilePath,
                                                {.progress = [&file](int percent) { file.FPosition = percent; }});
    if (!result.ok) {
        session_.SetStatusText(result.status);
        return false;
    }
    if (mainPackage && !QFile::remove(mark)) {
        DebugLogText(QStringLiteral("解压标记删除失败 ") + mark);
    }
    return true;
}

void TDownLoads::StoreVersionCopy()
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

void TDownLoads::FinishUpgrade()
{
    session_.SetStatusText(QStringLiteral("更新完成..."));
    const QString envJson = settings_.gameFolder + QStringLiteral("env.json");
    if (QFile::exists(envJson) && settings_.rewriteEnvJson) {
        settings_.rewriteEnvJson(envJson);
    }
    session_.UpgradeStage = UpgradeStages::kDone;
}
