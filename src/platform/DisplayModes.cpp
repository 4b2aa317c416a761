/*
 * Orders display modes and removes duplicates from a list of them.
 */
#include "platform/DisplayModes.h"

#include <algorithm>
#include <tuple>

namespace platform {

bool operator<(const DisplayMode& a, const DisplayMode& b)
{
    return std::tie(a.width, a.height, a.refreshRate, a.bitsPerPixel) <
           std::tie(b.width, b.height, b.refreshRate, b.bitsPerPixel);
}

std::vector<DisplayMode> SortedUniqueModes(std::vector<DisplayMode> modes)
{
    std::sort(modes.begin(), modes.end());
    // std::unique drops only neighbouring equals, so the sort has to come first.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

} // namespace platform
