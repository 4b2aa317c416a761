#pragma once

#include "update/DownLoads.h"
#include "update/ModifyExeFileName.h"
#include "update/UpgradeSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IMainView;

// Where the mod packages come from and what the finished update writes.
struct TModPackageUpgradeSource
{
    // The game folder, ending in a path delimiter.
    QString gameFolder;
    // winURL and resVer of the mod information.
    QString winURL;
    QString resVer;
    // nGMChannel and nGMNum of the embedded record, for env.json.
    int gmChannel = 0;
    int gmNum = 0;
    // Left empty, ReadFileDescription.
    FileDescriptionReader fileDescription;
    // The operator keys' checks (TUpgradeSettings::trust); empty without keys.
    std::shared_ptr<const DocumentTrust> trust;
};

// The update window with its worker, in normal mode at start-up or in repair mode (the main package again).
// Its end comes once the worker has ended, after the window (when the view has one) has closed.
class TModPackageUpgrade : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TModPackageUpgrade() override;

    // Starts the worker and shows the window; done follows from the event loop, once, with the failure of a
    // package that could not be put in place (empty when none failed). False (and no done) while an update
    // is under way.
    bool Start(IMainView* view, const TModPackageUpgradeSource& source, bool repair,
               std::function<void(const QString& failure)> done);
    bool Running() const { return worker_ != nullptr; }
    // Stops the worker; done does not follow.
    void Cancel();

private:
    void WorkerEnded();

    std::shared_ptr<TUpgradeSession> session_;
    std::unique_ptr<TDownLoads> worker_;
    std::function<void(const QString&)> done_;
    bool windowOpen_ = false;
};

// The finished update's env.json: {"channel": channel, "gm": gm, "oper_mode": 1}, through the game's writer.
void RewriteEnvJsonAfterUpgrade(const QString& path, int channel, int gm);

// The description of a launcher or game program: the launcher note of an ELF file; empty for other files.
QString ReadFileDescription(const QString& path);
