// The log file on Windows: the debug log's lines, with the line ends Windows editors expect, readable while
// the launcher still has the file open.
#include "common/TestPaths.h"
#include "platform/DebugLog.h"
#include "platform/LogFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

namespace {

TEST(LogFileWin32, HeldLinesComeFirstAndTheFileCanBeReadWhileOpen)
{
    testpaths::TempDir dir;
    const std::filesystem::path path = dir.Path() / "登陆器.log";
    platform::HoldLogLines();
    DebugLog("程序启动");
    std::string error;
    ASSERT_TRUE(platform::StartLogFile(testpaths::Utf8(path), error)) << error;
    DebugLog("标题之后");
    const std::string expected = "[Vrenn] 程序启动\r\n[Vrenn] 标题之后\r\n";
    // The writer thread gets there soon; meanwhile the file is open, and a player can read it.
    std::string seen;
    for (int tries = 0; tries < 3000 && seen != expected; ++tries) {
        ::Sleep(10);
        seen = testpaths::ReadAll(path);
    }
    EXPECT_EQ(seen, expected);
    platform::StopLogFile();
    EXPECT_EQ(testpaths::ReadAll(path), expected);
}

} // namespace
