#pragma once

#include "update/ModifyExeFileName.h"
#include "update/UpgradeSession.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

struct TUpgradeSettings
{
    // The game folder, ending in a path delimiter.
    QString gameFolder;
    // winURL and resVer of the mod information.
    QString winURL;
    QString resVer;
    // The repair request: the main package is fetched again whatever the version file says.
    bool forceFull = false;
    FileDescriptionReader fileDescription;
    // Rewrites the game's env.json at this path for the finished update; left empty, it stays.
    std::function<void(const QString& envJsonPath)> rewriteEnvJson;
    std::chrono::milliseconds transferTimeout{30000};
    // A package larger than this is refused (an announced length at once, a body without one as it grows),
    // so that a server gone bad cannot fill the disk.
    qint64 maxPackageBytes = 16LL * 1024 * 1024 * 1024;
};

// The update window's worker thread: fetches the version file, downloads the packages with resumption and
// unpacks them into the game folder, stage by stage, reporting through the session.
class TDownLoads : public QThread
{
    Q_OBJECT

public:
    TDownLoads(TUpgradeSession& session, TUpgradeSettings settings, QObject* parent = nullptr);
    // Waits for the thread: a transfer still running is cancelled first.
    ~TDownLoads() override;

protected:
    void run() override;

private:
    void GetUpgrade(QNetworkAccessManager& network);
    void Download(QNetworkAccessManager& network);
    void FinishUpgrade();

    void AddPackage(const QString& name);
    void ProcessFile(QNetworkAccessManager& network, TDownLoadFile& file);
    void DownloadWithResumption(QNetworkAccessManager& network, TDownLoadFile& file);
    bool Unpack(TDownLoadFile& file);
    void StoreVersionCopy();

    TUpgradeSession& session_;
    TUpgradeSettings settings_;
    // The fetched version file, stored as the local copy once the patch it announces is in place.
    QByteArray versionText_;
    bool versionPending_ = false;
};
