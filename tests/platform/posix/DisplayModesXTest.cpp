/*
 * Checks ListDisplayModes against a virtual X server, with the xrandr program as the second
 * opinion. Both lists are turned into sets of "WxH@rate" texts and must be equal. Without a usable
 * display the call must fail and give a reason. The comparison is skipped where Xvfb cannot start,
 * but a missing xrandr is a failure.
 */
#include "common/RunProgram.h"
#include "common/ScopedEnvironment.h"
#include "common/VirtualDisplay.h"
#include "platform/DisplayModes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::DisplayMode;
using platform::ListDisplayModes;

// "WxH@rate" with the rate as xrandr prints it.
std::string ModeText(int width, int height, double rate)
{
    char text[64];
    // Rounding to two decimals makes the sides comparable: a computed 59.9402 and a printed 59.94
    // give the same text.
    std::snprintf(text, sizeof text, "%dx%d@%.2f", width, height, rate);
    return text;
}

// The modes that `xrandr --query` lists for the primary output, else for the first connected one.
std::set<std::string> XrandrModes(const std::string& query)
{
    std::vector<std::string> lines;
    std::istringstream stream(query);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // Index of the chosen output's heading; its modes are the lines right after it.
    std::optional<size_t> chosen;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string name, state, primary;
        words >> name >> state >> primary;
        // Headings start in the first column and mode lines are indented. The whole word is
        // compared, so "disconnected" does not pass.
        if (!lines[i].empty() && lines[i][0] != ' ' && state == "connected") {
            // A primary output wins even when another connected one came first, so the search ends
            // only here.
            if (primary == "primary") {
                chosen = i;
                break;
            }
            if (!chosen) {
                chosen = i;
            }
        }
    }
    std::set<std::string> modes;
    if (!chosen) {
        return modes;
    }
    // The first line that is not indented is the next output's heading and ends the list.
    for (size_t i = *chosen + 1; i < lines.size() && !lines[i].empty() && lines[i][0] == ' '; ++i) {
        std::istringstream words(lines[i]);
        std::string name;
        words >> name;
        int width = 0;
        int height = 0;
        // Skips indented lines that do not start with a size. Text after the height is ignored, so
        // "1920x1080i" counts as 1920x1080.
        if (std::sscanf(name.c_str(), "%dx%d", &width, &height) != 2) {
            continue;
        }
        for (std::string rate; words >> rate;) {
            // "60.00*+": the current and preferred marks follow the rate.
            const std::string digits = rate.substr(0, rate.find_first_not_of("0123456789."));
            // When a mode is preferred but not current, xrandr prints "60.00 +", and the lone "+"
            // arrives as a word without digits.
            if (!digits.empty()) {
                modes.insert(ModeText(width, height, std::stod(digits)));
            }
        }
    }
    return modes;
}

TEST(DisplayModes, WithoutAnXDisplayTheyCannotBeListed)
{
    {
        ScopedEnvironment noDisplay("DISPLAY", nullptr);
        std::string reason;
        EXPECT_FALSE(ListDisplayModes(&reason));
        // With no display set the reason must name the variable; for a server that does not
        // answer, any text will do.
        EXPECT_NE(reason.find("DISPLAY"), std::string::npos) << reason;
    }
    {
        // A display that no server serves.
        ScopedEnvironment nobody("DISPLAY", ":65000");
        std::string reason;
        EXPECT_FALSE(ListDisplayModes(&reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(DisplayModes, UnderXTheyAreThePrimaryOutputsModesAsXrandrReportsThem)
{
    // Width, height and colour depth; the same size is looked for among the modes below.
    VirtualDisplay display("1280x1024x24");
    if (display.Name().empty()) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    // Stays in force to the end of the test, so ListDisplayModes and xrandr ask the same server.
    ScopedEnvironment environment("DISPLAY", display.Name().c_str());

    std::string reason;
    const auto modes = ListDisplayModes(&reason);
    ASSERT_TRUE(modes) << reason;
    // Sorting and removing duplicates again must change nothing, so the list has to arrive in that
    // form.
    EXPECT_EQ(*modes, platform::SortedUniqueModes(*modes));
    std::set<std::string> ours;
    bool screenSize = false;
    for (const DisplayMode& mode : *modes) {
        ours.insert(ModeText(mode.width, mode.height, mode.refreshRate));
        screenSize = screenSize || (mode.width == 1280 && mode.height == 1024);
    }
    EXPECT_TRUE(screenSize);

    const ProgramRun xrandr = RunProgram("xrandr", {"--query"});
    ASSERT_TRUE(xrandr.started) << "xrandr (package x11-xserver-utils) is missing: " << xrandr.err;
    const std::string& query = xrandr.out;
    ASSERT_EQ(xrandr.exitCode, 0) << query << xrandr.err;
    const std::set<std::string> reported = XrandrModes(query);
    ASSERT_FALSE(reported.empty()) << query;
    EXPECT_EQ(ours, reported) << query;
}

} // namespace
