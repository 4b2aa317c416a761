#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>

// The mod packages of the game and the operator's version file, as the operator publishes them under the
// mod information's winURL.
inline constexpr char16_t kMainPackageName[] = u"mod_tzmr.zip";
inline constexpr char16_t kVersionFileName[] = u"mod_tzmr_version.txt";
inline constexpr char16_t kPatchPackageName[] = u"mod_tzmr_patch.zip";

// Stages of an update run: 1 → 2 → 3 → 5 → 6, or 1 → 3 → 5 → 6 when there is nothing to download; an error
// in a step jumps to 5. The worker ends in 5; the window closes one tick after seeing 5. No run passes 4.
namespace UpgradeStages {
inline constexpr int kFetchInformation = 1;
inline constexpr int kDownload = 2;
inline constexpr int kFinish = 3;
inline constexpr int kDone = 5;
inline constexpr int kClosing = 6;
} // namespace UpgradeStages

// One package. The worker writes the progress fields, the window's timer reads them; the stop button sets
// FCancel.
struct TDownLoadFile
{
    static constexpr int kZipPackage = 2;
    static constexpr int kPhaseDownload = 0;
    static constexpr int kPhaseUnpack = 2;

    int FKind = kZipPackage;
    QString FFileName;
    // The folder it is unpacked into (the game folder).
    QString FFilePath;
    // The downloaded package in the game folder.
    QString FFullName;
    QString FURL;
    // The SHA-256 the version file names for it ("mainSha256", "patchSha256"), as it is downloaded.
    QString FSha256;
    std::atomic<bool> FDone{false};
    // Passes so far, at most two: each one a download, and an unpack when the whole package came.
    int FAttempts = 0;
    std::atomic<bool> FCancel{false};
    // Bytes while downloading, percent while unpacking.
    std::atomic<qint64> FSize{0};
    std::atomic<qint64> FPosition{0};
    std::atomic<int> FPhase{kPhaseDownload};
    // The whole package is there.
    std::atomic<bool> FReceived{false};
};

// What the update window and its worker share: the stage, the package in progress and the status text.
class TUpgradeSession
{
public:
    std::atomic<int> UpgradeStage{UpgradeStages::kFetchInformation};
    // The package being processed, -1 for none.
    std::atomic<int> CurrentIndex{-1};

    QString StatusText() const;
    void SetStatusText(const QString& text);
    // A package that ended without being in place (it could not be downloaded or unpacked): its text becomes
    // the status and stays the run's failure, which the finished run does not overwrite. The last one counts.
    void SetFailure(const QString& text);
    // Empty when nothing failed.
    QString FailureText() const;

    // Packages are only added in stage 1; they stay where they are until the session goes.
    TDownLoadFile& AddFile();
    int FileCount() const;
    TDownLoadFile* File(int index);
    // The package in progress, nullptr for none.
    TDownLoadFile* CurrentFile();

    // The stop button: every package, present or still to come, is cancelled.
    void Stop();
    bool Stopped() const { return stopped_; }

private:
    mutable QMutex statusLock_;
    QString statusText_;
    QString failureText_;
    mutable QMutex filesLock_;
    std::deque<std::unique_ptr<TDownLoadFile>> files_;
    std::atomic<bool> stopped_{false};
};
