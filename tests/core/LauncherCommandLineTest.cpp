// "--help" and "--version" are answered as command-line programs answer them, without a window, a display
// or anything written for the player.
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "core/LauncherProcess.h"
#include "core/ModPackageUpgrade.h"
#include "platform/FileVersion.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(LauncherCommandLine, HelpAndVersionAnswerOnStandardOutputWithoutStartingAWindow)
{
    if (!fs::exists(BuiltLauncher())) {
        GTEST_SKIP() << "the launcher is not built: " << BuiltLauncher();
    }
    testpaths::TempDir dir;
    const fs::path program = PackLauncher(dir.Path() / "bin", AExecutableStructure{});
    const fs::path home = dir.Path() / "home";
    // A window system that is not there: the launcher would fail at once if it tried to reach one.
    const ProgramOptions options{.environment = {{"QT_QPA_PLATFORM", "xcb"},
                                                 {"DISPLAY", ":9999"},
                                                 {"WAYLAND_DISPLAY", ""},
                                                 {"HOME", home.string()},
                                                 {"XDG_STATE_HOME", (home / "state").string()},
                                                 {"XDG_RUNTIME_DIR", (home / "runtime").string()}}};
    // The same version and description as the program file carries.
    const platform::FileVersionStrings note = platform::ReadFileVersionStrings(program.string());
    ASSERT_FALSE(note.version.empty());
    const std::string version = "launcher " + note.version + "\n" + note.description + "\n";
    const struct
    {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {{"--version"}, {version}},
        {{"--help"}, {"Usage: launcher [--help | --version]\n", "  --version ", "~/.local/state/Vrenn/", ".log"}},
        {{"-h"}, {"Usage: launcher "}},
        // Qt's own arguments before it do not hide it.
        {{"-platform", "offscreen", "--version"}, {version}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = RunProgram(program, c.arguments, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (c.arguments.back() == "--version") {
            EXPECT_EQ(run.out, version);
        }
        for (const std::string& part : c.expected) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part << " in\n" << run.out;
        }
        EXPECT_EQ(run.err, "") << "no log, no window";
    }
    EXPECT_FALSE(fs::exists(home)) << "nothing written for the player";
}

// What the package window reads to tell the launcher apart from other programs: the built launcher's note.
TEST(LauncherCommandLine, TheBuiltLauncherDescribesItselfInItsNote)
{
    ASSERT_TRUE(fs::exists(BuiltLauncher())) << BuiltLauncher();
    EXPECT_EQ(ReadFileDescription(QString::fromStdString(BuiltLauncher().string())), QStringLiteral("游戏登陆器"));
}

} // namespace
