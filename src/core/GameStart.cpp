/*
 * Turns the selected server, the settings and the launcher's own records into a running game
 * client. StartGameClient encodes the launch record, writes the environment file into the game
 * folder and only then starts the program, so the file is in place when the client comes up. The
 * client gets its data by two routes: the record on the command line and the environment file.
 * Failures come back as status text with process id 0, and a successful start gives the id that
 * GameClientRunning takes.
 */
#include "core/GameStart.h"

#include "game/GameEnvironment.h"
#include "net/QtDebugLog.h"
#include "platform/ProgramStart.h"

#include <stdexcept>

TLaunchRecordFields LaunchRecordFieldsOf(const TGameStartInputs& inputs)
{
    const ClientDisplayOptions& display = inputs.Settings.Display;
    TLaunchRecordFields fields;
    fields.ServerName = inputs.Server.DisplayName;
    fields.ServerAddress = inputs.Server.Address;
    fields.ServerKey = inputs.Server.Key;
    fields.ServerPort = inputs.Server.Port;
    fields.ResFolder = inputs.Info.ResFolder();
    fields.FullScreen = display.FullScreen;
    fields.VBlank = display.VBlank;
    fields.Do3D = display.Do3D;
    fields.EnabledMini = inputs.MicroClientMode ? 1 : 0;
    fields.ScreenWidth = display.ScreenWidth;
    fields.ScreenHeight = display.ScreenHeight;
    fields.NewInterface = display.NewInterface;
    fields.ChannelPort = static_cast<std::uint16_t>(inputs.ChannelPort);
    fields.ClientType = inputs.Info.ClientType;
    fields.AutoClientType = inputs.Info.AutoClientType ? 1 : 0;
    fields.AssistantKind = inputs.Info.AssistantKind;
    return fields;
}

QString GameCommandLine(const QString& gameFolder, const QString& launchText)
{
    // The folder must already end in its delimiter, as nothing is put between it and the program
    // name: "D:/Game/" and launch text "abc" give "D:/Game/Game.exe abc". The three-argument arg()
    // fills all places in one pass, so a "%3" inside the folder name stays as it is.
    return QStringLiteral("%1%2 %3").arg(gameFolder, kGameProgramName, launchText);
}

TGameStartResult StartGameClient(const QString& gameFolder, const TGameStartInputs& inputs)
{
    const TLaunchRecord record = EncodeLaunchRecord(LaunchRecordFieldsOf(inputs));

    TGameEnvironment environment;
    environment.Channel = inputs.Record.nGMChannel;
    environment.GameMaster = inputs.Record.nGMNum;
    environment.Resolution = inputs.Settings.g_sResolution;
    environment.ServerId = inputs.Server.ServerId;
    environment.ModList = QString::fromStdString(inputs.Record.sGameAddress);
    environment.SignKey = QString::fromStdString(inputs.Record.sSignKey);
    // Only std::runtime_error becomes a status text; other exceptions go on to the caller.
    try {
        WriteGameEnvironment(gameFolder, environment);
    } catch (const std::runtime_error& error) {
        // The client would start without its environment: it does not start at all.
        DebugLogText(QStringLiteral("写入 env.json 失败: ") + QString::fromStdString(error.what()));
        return {QStringLiteral("无法写入游戏配置文件 env.json，无法启动游戏"), 0};
    }

    const QString launchText = QString::fromStdString(LaunchText(record));
    const QString commandLine = GameCommandLine(gameFolder, launchText);
    DebugLogText(QStringLiteral("sCommandLine ") + commandLine);

    platform::ProgramStart start;
    start.program = (gameFolder + kGameProgramName).toStdString();
    start.commandLine = commandLine.toStdString();
    // The launch text goes in twice, within the whole command line and alone as the single
    // argument, so both must come from the same string.
    start.arguments = {launchText.toStdString()};
    start.folder = gameFolder.toStdString();
    const platform::StartedProgram started = platform::StartProgram(start);
    if (!started.started) {
        if (started.needsWine) {
            DebugLogText(QStringLiteral("游戏客户端是 Windows 程序, 需要安装 Wine (PATH 中没有 wine): ") +
                         QString::fromStdString(start.program));
        }
        return {QStringLiteral("游戏启动失败.Error:") + QString::number(started.errorCode), 0};
    }
    return {QString(), started.processId};
}

bool GameClientRunning(std::int64_t processId)
{
    return platform::ProgramRunning(processId);
}
