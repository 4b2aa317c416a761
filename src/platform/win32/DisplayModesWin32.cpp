/*
 * Asks the system for display settings by rising index until it has no more, then hands the list
 * to SortedUniqueModes; an empty list gives nullopt, with a reason if the caller passed a pointer
 * for one.
 */
#include "platform/DisplayModes.h"

#include <windows.h>

namespace platform {

std::optional<std::vector<DisplayMode>> ListDisplayModes(std::string* reason)
{
    std::vector<DisplayMode> modes;
    DEVMODEW mode{};
    // EnumDisplaySettingsW requires the structure's size to be set beforehand.
    mode.dmSize = sizeof(mode);
    for (DWORD index = 0; ::EnumDisplaySettingsW(nullptr, index, &mode); ++index) {
        // 0 and 1 stand for "the hardware's default rate".
        const double rate = mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
        modes.push_back({static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight), rate,
                         static_cast<int>(mode.dmBitsPerPel)});
    }
    if (modes.empty()) {
        if (reason != nullptr) {
            *reason = "the primary display device lists no display settings";
        }
        return std::nullopt;
    }
    return SortedUniqueModes(std::move(modes));
}

} // namespace platform
