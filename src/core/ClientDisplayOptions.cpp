/*
 * Copies the server directory's display presets over the caller's options, leaving the window size
 * alone for dsNormal.
 */
#include "core/ClientDisplayOptions.h"

#include "directory/ServerInfo.h"

void ApplyDisplayDefaults(const TServerInfo& info, ClientDisplayOptions& options)
{
    options.FullScreen = info.FullScreen ? 1 : 0;
    options.VBlank = info.VBlank ? 1 : 0;
    options.Do3D = info.Do3D ? 1 : 0;
    // A false flag leaves NewInterface as it was; nothing here switches the new interface on.
    if (info.ClassicsUI) {
        options.NewInterface = 0;
    }
    switch (info.DisplaySize) {
    case TDisplaySize::ds1024:
        options.ScreenWidth = 1024;
        options.ScreenHeight = 768;
        break;
    case TDisplaySize::ds800:
        options.ScreenWidth = 800;
        options.ScreenHeight = 600;
        break;
    case TDisplaySize::dsNormal:
        break;
    }
}
