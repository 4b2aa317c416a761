#include "core/ModPackageUpgrade.h"

#include "core/MainView.h"
#include "game/EnvJson.h"
#include "net/QtDebugLog.h"
#include "platform/ExecutableNote.h"
#include "update/DownLoads.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonObject>

#include <memory>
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

QString RunModPackageUpgrade(IMainView* view, const TModPackageUpgradeSource& source, bool repair)
{
    const auto session = std::make_shared<TUpgradeSession>();
    TUpgradeSettings settings;
    settings.gameFolder = source.gameFolder;
    settings.winURL = source.winURL;
    settings.resVer = source.resVer;
    settings.forceFull = repair;
    settings.fileDescription = source.fileDescription ? source.fileDescription : ReadFileDescription;
    settings.rewriteEnvJson = [channel = source.gmChannel, gm = source.gmNum](const QString& path) {
        RewriteEnvJsonAfterUpgrade(path, channel, gm);
    };
    TDownLoads worker(session, std::move(settings));
    worker.start();
    if (view == nullptr || !view->RunUpgradeWindow(*session, worker)) {
        QEventLoop loop;
        QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
        if (!worker.isFinished()) {
            loop.exec();
        }
    }
    // The worker's destructor stops what may still run after the window closed, and waits for it a while.
    return session->FailureText();
}
