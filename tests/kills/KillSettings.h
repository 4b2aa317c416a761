#pragma once

#include "core/ClientSettings.h"

// The two settings the settings-save child writes in turn: the file must always hold one of them whole.
inline TClientSettings KillSettings(bool second)
{
    TClientSettings settings;
    settings.DefaultAccount = second ? QStringLiteral("第二个账号-player-two") : QStringLiteral("player1");
    settings.DefaultServer = second ? 12 : 3;
    settings.ResolutionIndex = second ? 2 : 7;
    settings.HighQuality = second ? 1 : 0;
    settings.Display.FullScreen = second ? 0 : 1;
    settings.Display.VBlank = second ? 1 : 0;
    settings.Display.Do3D = second ? 0 : 1;
    return settings;
}
