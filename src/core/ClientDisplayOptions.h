#pragma once

#include <cstdint>

class TServerInfo;

// The game client's display options, which the server list presets and the settings file then overrides.
struct ClientDisplayOptions
{
    std::uint8_t FullScreen = 0;
    std::uint8_t VBlank = 1;
    std::uint8_t Do3D = 1;
    // The game client's new interface; the classic one is the operator's default.
    std::uint8_t NewInterface = 0;
    int ScreenWidth = 1024;
    int ScreenHeight = 768;
};

// The operator's display defaults from a freshly loaded server directory: FullScreen, VBlank and Do3D
// as the directory gives them, the classic interface when it asks for it, and the window size of
// ds1024 / ds800 (dsNormal keeps the size).
void ApplyDisplayDefaults(const TServerInfo& info, ClientDisplayOptions& options);
