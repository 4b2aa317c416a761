/*
 * Feeds a table of server-info defaults through ApplyDisplayDefaults and checks the resulting
 * size, interface and display flags.
 */
#include "core/ClientDisplayOptions.h"

#include "directory/ServerInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientDisplayOptionsTest, TheDirectorysDefaultsSetTheOptions)
{
    struct Case
    {
        TDisplaySize size;
        bool classics;
        int width;
        int height;
        int newInterface;
    };
    // Options start as a player left them: 1600x900 with the new interface.
    const Case cases[] = {
        {TDisplaySize::ds1024, true, 1024, 768, 0},
        {TDisplaySize::ds800, true, 800, 600, 0},
        {TDisplaySize::dsNormal, false, 1600, 900, 1},
    };
    // The dsNormal row expects 1600x900, the size the options start with, so it checks that this
    // value leaves the resolution alone.
    for (const Case& c : cases) {
        TServerInfo info;
        info.DisplaySize = c.size;
        info.ClassicsUI = c.classics;
        info.FullScreen = true;
        info.VBlank = false;
        info.Do3D = false;
        // Built anew for each row, so a size set by one case, such as 1024x768, cannot carry over
        // into the next.
        ClientDisplayOptions options{0, 1, 1, 1, 1600, 900};
        ApplyDisplayDefaults(info, options);
        EXPECT_EQ(options.ScreenWidth, c.width);
        EXPECT_EQ(options.ScreenHeight, c.height);
        EXPECT_EQ(options.NewInterface, c.newInterface);
        EXPECT_EQ(options.FullScreen, 1);
        EXPECT_EQ(options.VBlank, 0);
        EXPECT_EQ(options.Do3D, 0);
    }
}

} // namespace
