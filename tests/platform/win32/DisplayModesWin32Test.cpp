#include "platform/DisplayModes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace {

// The list holds the mode the display is in, with the colour depth the screen's device context reports.
TEST(DisplayModesWin32, TheCurrentModeIsListedWithTheScreensDepth)
{
    std::string reason;
    const auto modes = platform::ListDisplayModes(&reason);
    ASSERT_TRUE(modes) << reason;
    EXPECT_EQ(*modes, platform::SortedUniqueModes(*modes));

    const HDC screen = ::GetDC(nullptr);
    const int width = ::GetDeviceCaps(screen, HORZRES);
    const int height = ::GetDeviceCaps(screen, VERTRES);
    const int depth = ::GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    const bool listed = std::any_of(modes->begin(), modes->end(), [&](const platform::DisplayMode& mode) {
        return mode.width == width && mode.height == height && mode.bitsPerPixel == depth;
    });
    EXPECT_TRUE(listed) << width << "x" << height << "x" << depth;
}

} // namespace
