/*
 * Checks on a fixed list, without asking a real display, that modes come out sorted and without
 * duplicates.
 */
#include "platform/DisplayModes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::DisplayMode;

TEST(DisplayModes, AreSortedByWidthHeightAndRateEachOnce)
{
    // Eight modes give seven: 1920x1080 at 60 is there twice. The two 1280x1024 entries differ in
    // the last field, so both stay, 0 before 32.
    const std::vector<DisplayMode> modes = {
        {1920, 1080, 60, 0}, {800, 600, 75, 0}, {1920, 1080, 60, 0}, {1280, 1024, 60, 0},
        {1280, 720, 60, 0},  {800, 600, 60, 0}, {1920, 1080, 50, 0}, {1280, 1024, 60, 32},
    };
    const std::vector<DisplayMode> expected = {
        {800, 600, 60, 0},    {800, 600, 75, 0},   {1280, 720, 60, 0},  {1280, 1024, 60, 0},
        {1280, 1024, 60, 32}, {1920, 1080, 50, 0}, {1920, 1080, 60, 0},
    };
    EXPECT_EQ(platform::SortedUniqueModes(modes), expected);
    EXPECT_TRUE(platform::SortedUniqueModes({}).empty());
}

} // namespace
