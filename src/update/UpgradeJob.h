#pragma once

#include "update/ModifyExeFileName.h"
#include "update/UpgradeSession.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
struct DocumentTrust;

// What one run of the mod package update works with. The callbacks may run on the worker after whoever
// started it has gone (see TDownLoads): they capture what they need by value.
struct TUpgradeSettings
{
    // The game folder, ending in a path delimiter.
    QString gameFolder;
    // winURL and resVer of the mod information.
    QString winURL;
    QString resVer;
    // The repair request: the main package is fetched again whatever the version file says, and the patch
    // after it.
    bool forceFull = false;
    FileDescriptionReader fileDescription;
    // Rewrites the game's env.json at this path for the finished update; left empty, it stays.
    std::function<void(const QString& envJsonPath)> rewriteEnvJson;
    std::chrono::milliseconds transferTimeout{30000};
    // A package larger than this is refused (an announced length at once, a body without one as it grows),
    // so that a server gone bad cannot fill the disk.
    qint64 maxPackageBytes = 16LL * 1024 * 1024 * 1024;
    // A launcher with operator keys: the version file must be signed, and each package must have the
    // SHA-256 it names. Empty: neither is asked for.
    std::shared_ptr<const DocumentTrust> trust;
};

// The stages of one update run: fetches the version file, downloads the packages with resumption and
// unpacks them into the game folder, reporting through the session. Blocks until the run is done or
// stopped (TUpgradeSession::Stop), so it runs on a worker thread.
class TUpgradeJob
{
public:
    TUpgradeJob(std::shared_ptr<TUpgradeSession> session, TUpgradeSettings settings);

    void Run();

private:
    void GetUpgrade(QNetworkAccessManager& network);
    void Download(QNetworkAccessManager& network);
    void FinishUpgrade();

    void AddPackage(const QString& name, const QString& sha256);
    void ProcessFile(QNetworkAccessManager& network, TDownLoadFile& file);
    // Under operator keys, the status of a package whose SHA-256 is missing or malformed; empty otherwise.
    QString DigestRefusal(const TDownLoadFile& file) const;
    // Empty when the whole package came, else the failure status.
    QString DownloadWithResumption(QNetworkAccessManager& network, TDownLoadFile& file);
    // Empty when the package is unpacked, else the failure status.
    QString Unpack(TDownLoadFile& file);
    void StoreVersionCopy();
    bool Stopped() const { return session_->Stopped(); }

    std::shared_ptr<TUpgradeSession> session_;
    TUpgradeSettings settings_;
    // The fetched version file, stored as the local copy once the patch it announces is in place.
    QByteArray versionText_;
    bool versionPending_ = false;
};
