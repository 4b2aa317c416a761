/*
 * Checks StartProgram and ProgramRunning with a real child process. A fake client is copied into
 * an awkwardly named folder, started and waited for, and the report it writes shows the argument,
 * folder and file content it saw. The failure cases check the error code and the needsWine flag.
 * ProgramRunning also reaps the child, so the waiting loop is what clears it away.
 */
#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"
#include "platform/ProgramStart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    // A report that was not written reads as empty, so the searches below fail and print it.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Polls until the started program has ended (it is reaped then).
bool WaitUntilEnded(std::int64_t processId)
{
    // 1000 rounds of 10 ms give the program about ten seconds before the test gives up.
    for (int i = 0; i < 1000; ++i) {
        if (!platform::ProgramRunning(processId)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(ProgramStart, ANativeProgramGetsItsArgumentAsItIsInItsFolder)
{
    testpaths::TempDir temp;
    // Spaces and both kinds of quotes would upset a start that went through a shell.
    const fs::path folder = temp.Path() / "Aldra \"Game\" 'x'";
    fs::create_directories(folder);
    // A native program despite its ending: the name alone must not send it to wine.
    fs::copy_file(LAUNCHER_FAKE_GAME_CLIENT, folder / "Game.exe");
    // The client reports these bytes in hex, so "AB" comes back as 4142.
    std::ofstream(folder / "env.json", std::ios::binary) << "AB";

    platform::ProgramStart start;
    start.program = (folder / "Game.exe").string();
    // One argument: a shell would split it at the spaces, drop the quotes and expand $HOME and the
    // star.
    start.arguments = {"a b \"c\" $HOME *"};
    start.commandLine = start.program + " " + start.arguments[0];
    start.folder = folder.string() + "/";
    const auto started = platform::StartProgram(start);
    ASSERT_TRUE(started.started) << started.errorCode;
    EXPECT_GT(started.processId, 0);
    // The report can be read only after the client has ended.
    ASSERT_TRUE(WaitUntilEnded(started.processId));
    EXPECT_FALSE(platform::ProgramRunning(started.processId)) << "stays ended once reaped";

    const std::string report = ReadText(folder / "fake-client-report.txt");
    EXPECT_NE(report.find("\nargument=a b \"c\" $HOME *\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nfolder=" + folder.string() + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nenvjson=4142\n"), std::string::npos) << report;
}

TEST(ProgramStart, FailuresGiveTheSystemsErrorCode)
{
    testpaths::TempDir temp;
    platform::ProgramStart start;
    start.program = (temp.Path() / "missing.exe").string();
    start.folder = temp.Path().string();
    auto result = platform::StartProgram(start);
    EXPECT_FALSE(result.started);
    // The failure reaches the caller as the system's own code, and a missing file is not taken for
    // a Windows program.
    EXPECT_EQ(result.errorCode, ENOENT);
    EXPECT_FALSE(result.needsWine);

    // A Windows program where no wine is on the PATH.
    std::ofstream(temp.Path() / "Game.exe", std::ios::binary) << "MZ\x90";
    // The only folder on the PATH is the test's own, which holds no wine.
    ScopedEnvironment path("PATH", temp.Path().c_str());
    start.program = (temp.Path() / "Game.exe").string();
    result = platform::StartProgram(start);
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.needsWine);
    // The flag comes in addition to an error code, not in place of one.
    EXPECT_NE(result.errorCode, 0);
    // 0 is no program's number, though to kill it means the caller's own process group.
    EXPECT_FALSE(platform::ProgramRunning(0));
}
