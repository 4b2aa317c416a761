#pragma once

#include "accounts/LoginServer.h"
#include "core/ClientSettings.h"
#include "directory/ServerInfo.h"
#include "game/LaunchRecord.h"
#include "launcherrecord/ExecutableRecord.h"

#include <QString>

#include <cstdint>

// The game client's file in the game folder.
inline const QString kGameProgramName = QStringLiteral("Game.exe");

// Everything the game start hands to the game client.
struct TGameStartInputs
{
    const TLoginServer& Server;
    const TClientSettings& Settings;
    const TServerInfo& Info;
    const AExecutableStructure& Record;
    // The port of the launcher's local channel for the client.
    int ChannelPort = 0;
    // The client asks the launcher for what it lacks (EnabledMini, when the channel can serve it).
    bool MicroClientMode = false;
};

struct TGameStartResult
{
    // The status text for the player when the client did not start; empty when it started.
    QString Error;
    std::int64_t ProcessId = 0;
};

TLaunchRecordFields LaunchRecordFieldsOf(const TGameStartInputs& inputs);

// The command line of the client: game folder, "Game.exe", a space and the launch text, the folder
// unquoted as the client expects it.
QString GameCommandLine(const QString& gameFolder, const QString& launchText);

// Writes env.json into the game folder and starts "Game.exe" there with the enciphered launch record on
// its command line (a Windows client through Wine where that is needed). The checks before it (server,
// channel, file, client count) are the caller's.
TGameStartResult StartGameClient(const QString& gameFolder, const TGameStartInputs& inputs);

// Whether a client started by StartGameClient still runs.
bool GameClientRunning(std::int64_t processId);
