/*
 * Builds the JSON object the game client reads at start and hands its compact text to the env.json
 * writer. The resolution is settled first, then the members are filled, logged and written. A
 * failure to write passes to the caller as an exception.
 */
#include "game/GameEnvironment.h"

#include "game/EnvJson.h"
#include "net/QtDebugLog.h"

#include <QJsonObject>

void WriteGameEnvironment(const QString& gameFolder, const TGameEnvironment& environment)
{
    QString resolution = environment.Resolution.isEmpty() ? QStringLiteral("1024*768") : environment.Resolution;
    DebugLogText(QStringLiteral("初始化游戏 ") + resolution);
    // Both spellings end up the same: the default "1024*768" is stored as "1024x768", and a text
    // already using x is unchanged.
    resolution.replace(QLatin1Char('*'), QLatin1Char('x'));
    // No delimiter is added here: "D:/game/" gives "D:/game/env.json", but "D:/game" would give
    // "D:/gameenv.json".
    const QString path = gameFolder + QStringLiteral("env.json");
    DebugLogText(QStringLiteral("文件 ") + path);
    DebugLogText(QStringLiteral(" Resolution ") + resolution);
    DebugLogText(QStringLiteral(" jsfn ") + path);

    QJsonObject object;
    object.insert(QStringLiteral("channel"), environment.Channel);
    object.insert(QStringLiteral("gm"), environment.GameMaster);
    object.insert(QStringLiteral("resolution"), resolution);
    object.insert(QStringLiteral("serverId"), environment.ServerId);
    object.insert(QStringLiteral("oper_mode"), 1);
    object.insert(QStringLiteral("modlist"), environment.ModList);
    object.insert(QStringLiteral("signkey"), environment.SignKey);
    // Read back from the object, so the log shows what was stored.
    DebugLogText(QStringLiteral(" channel ") + QString::number(object.value(QStringLiteral("channel")).toInt()));
    DebugLogText(QStringLiteral(" gm ") + QString::number(object.value(QStringLiteral("gm")).toInt()));
    DebugLogText(QStringLiteral(" resolution ") + object.value(QStringLiteral("resolution")).toString());
    DebugLogText(QStringLiteral(" serverid ") + QString::number(object.value(QStringLiteral("serverId")).toInt()));
    DebugLogText(QStringLiteral(" modlist ") + object.value(QStringLiteral("modlist")).toString());

    // Written beside the old file and renamed over it: an old env.json is never left half replaced.
    WriteEnvJson(path, CompactJsonText(object));
}
