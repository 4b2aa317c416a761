#pragma once

#include "core/ClientDisplayOptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The player's settings: what the settings file keeps and what the settings dialog edits. One instance,
// owned by the application controller.
struct TClientSettings
{
    // Put into the account edit at start.
    QString DefaultAccount;
    // The server node selected last: its 1-based position among all tree nodes in display order, 0 for
    // none (TuClientApp::FillServerTree explains the rule).
    int DefaultServer = 0;
    // Position in ResolutionList().
    int ResolutionIndex = 0;
    // Stored and restored only.
    std::uint8_t HighQuality = 0;
    // g_sResolution: the text of the chosen resolution, such as "1024x768".
    QString g_sResolution;
    // FullScreen, VBlank, Do3D, the new-interface flag and the client's window size.
    ClientDisplayOptions Display;
};

// The resolutions the launcher offers, in their order ("1600x900" first).
const QStringList& ResolutionList();
// "1024x768": taken when a stored index is outside the list.
inline constexpr int kFallbackResolutionIndex = 7;
