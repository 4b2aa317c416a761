#include "core/ModPackageUpgrade.h"

#include "core/MainView.h"
#include "game/EnvJson.h"
#include "net/QtDebugLog.h"
#include "platform/ExecutableNote.h"
#include "update/DownLoads.h"

#include <QFile>
#include <QJsonObject>

#include <span>
#include <stdexcept>

void RewriteEnvJsonAfterUpgrade(const QString& path, int channel, int gm)
{
    DebugLogText(QStringLiteral(" StartInOne channel ") + QString::number(channel));
    DebugLogText(QStringLiteral(" StartInOne gm ") + QString::number(gm));
    const QJsonObject env{
        {QStringLiteral("channel"), channel}, {QStringLiteral("gm"), gm}, {QStringLiteral("oper_mode"), 1}};
    try {
        WriteEnvJson(path, CompactJsonText(env));
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("env.json 写入失败 ") + QString::fromUtf8(error.what()));
    }
}

QString ReadFileDescription(const QString& path)
{
    // Mapped rather than read: the game folder holds large data files, of which only the start is looked at.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        return {};
    }
    const uchar* bytes = file.map(0, file.size());
    if (bytes == nullptr) {
        return {};
    }
    const std::span<const std::uint8_t> view(bytes, static_cast<size_t>(file.size()));
    if (!platform::LooksLikeElf(view)) {
        return {};
    }
    const std::optional<platform::LauncherNote> note = platform::FindLauncherNote(view);
    return note ? QString::fromStdString(note->description) : QString();
}

TModPackageUpgrade::~TModPackageUpgrade()
{
    Cancel();
}

bool TModPackageUpgrade::Start(IMainView* view, const TModPackageUpgradeSource& source, bool repair,
                               std::function<void(const QString& failure)> done)
{
    if (worker_ != nullptr) {
        return false;
    }
    TUpgradeSettings settings;
    settings.gameFolder = source.gameFolder;
    settings.winURL = source.winURL;
    settings.resVer = source.resVer;
    settings.forceFull = repair;
    settings.trust = source.trust;
    settings.fileDescription = source.fileDescription ? source.fileDescription : ReadFileDescription;
    settings.rewriteEnvJson = [channel = source.gmChannel, gm = source.gmNum](const QString& path) {
        RewriteEnvJsonAfterUpgrade(path, channel, gm);
    };
    done_ = std::move(done);
    session_ = std::make_shared<TUpgradeSession>();
    worker_ = std::make_unique<TDownLoads>(session_, std::move(settings));
    connect(worker_.get(), &QThread::finished, this, &TModPackageUpgrade::WorkerEnded, Qt::QueuedConnection);
    worker_->start();
    // The window is modal: it returns once closed, and the worker may still be stopping then. While it is
    // open it reads the session and the worker, so the end waits for it to close.
    if (view != nullptr) {
        windowOpen_ = true;
        view->RunUpgradeWindow(*session_, *worker_);
        windowOpen_ = false;
        QMetaObject::invokeMethod(this, &TModPackageUpgrade::WorkerEnded, Qt::QueuedConnection);
    }
    return true;
}

void TModPackageUpgrade::WorkerEnded()
{
    if (windowOpen_ || worker_ == nullptr || !worker_->isFinished()) {
        return;
    }
    worker_.reset();
    const QString failure = session_->FailureText();
    session_.reset();
    std::function<void(const QString&)> done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(failure);
    }
}

void TModPackageUpgrade::Cancel()
{
    done_ = nullptr;
    // The open window still reads them: they go once it has closed, without the end.
    if (windowOpen_) {
        return;
    }
    if (worker_ != nullptr) {
        worker_->disconnect(this);
    }
    // The worker's destructor stops what still runs and waits for it.
    worker_.reset();
    session_.reset();
}
