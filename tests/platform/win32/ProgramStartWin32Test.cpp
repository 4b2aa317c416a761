/*
 * Starts real programs through platform::StartProgram and compares what arrives with what was
 * asked for, then holds the process list and the clocks against the live system. In the first test
 * the peer hands its result back through a file in its current folder, which proves the command
 * line and the folder at once. That file is read only after the process has ended.
 */
#include "common/TestPaths.h"
#include "common/WaitUntil.h"
#include "platform/Folders.h"
#include "platform/ProgramStart.h"
#include "platform/RunningProcesses.h"
#include "platform/SystemClocks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// As the game client is started: the program named apart, a command line that begins with the unquoted
// folder path (spaces and all) and goes to the program unchanged, the game folder as its current folder.
TEST(ProgramStartWin32, TheCommandLineArrivesUnchangedInTheGivenFolder)
{
    testpaths::TempDir dir;
    const fs::path folder = dir.Path() / L"Game Client 游戏";
    fs::create_directory(folder);
    const std::string program = platform::ExecutableFolder() + LAUNCHER_TEST_PEER;
    // The unquoted space in the folder name splits it into several arguments, so the peer finds
    // its command at a later position. The double space and the quotes would show any re-quoting
    // or collapsing on the way.
    const std::string commandLine = testpaths::Utf8(folder) + "\\Game.exe command-line  \"x y\" Zm9v+/==";

    const platform::StartedProgram started =
        platform::StartProgram({program, commandLine, {}, testpaths::Utf8(folder)});
    ASSERT_TRUE(started.started) << started.errorCode;
    EXPECT_NE(started.processId, 0);
    // Waiting comes before reading, as the peer's file is complete only once it has ended.
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramRunning(started.processId); }, std::chrono::seconds(30)));
    EXPECT_FALSE(platform::ProgramRunning(started.processId));
    EXPECT_EQ(testpaths::ReadAll(folder / "command-line.txt"), commandLine);
}

TEST(ProgramStartWin32, AProgramThatCannotStartGivesTheSystemsErrorCode)
{
    testpaths::TempDir dir;
    const std::string missing = testpaths::Utf8(dir.Path() / "Game.exe");
    const platform::StartedProgram started =
        platform::StartProgram({missing, missing + " x", {}, testpaths::Utf8(dir.Path())});
    EXPECT_FALSE(started.started);
    EXPECT_EQ(started.errorCode, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(started.needsWine);
    // Id 0 must count as not running, although Windows gives it to its idle process.
    EXPECT_FALSE(platform::ProgramRunning(0));
}

TEST(RunningProcessesWin32, ListsThisProgramByItsFileName)
{
    const std::vector<std::string> names = platform::RunningProcessNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_tests.exe"), names.end());
}

TEST(SystemClocksWin32, BothClocksMoveForwardWithTime)
{
    const std::int64_t monotonic = platform::MonotonicMilliseconds();
    const std::int64_t boot = platform::BootTimeMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Asking for 20 of the 30 ms slept leaves room for clocks that advance in coarse ticks.
    EXPECT_GE(platform::MonotonicMilliseconds() - monotonic, 20);
    EXPECT_GE(platform::BootTimeMilliseconds() - boot, 20);
    EXPECT_GT(boot, 0);
}

} // namespace
