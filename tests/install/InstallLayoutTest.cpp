#include "common/RunProgram.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `cmake --install` of this build into a fresh prefix: what a release ships.
class InstallLayout : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before Prefix() is used in the command below. It is static because
        // googletest creates a new fixture object for each test.
        prefix_ = new testpaths::TempDir;
        const ProgramRun install =
            RunProgram(LAUNCHER_CMAKE_COMMAND, {"--install", testpaths::BinaryDir().string(), "--config",
                                                LAUNCHER_BUILD_CONFIG, "--prefix", Prefix().string()});
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    }
    static void TearDownTestSuite()
    {
        // Deleting the object ends the shared prefix after the last test; null marks that there is
        // none.
        delete prefix_;
        prefix_ = nullptr;
    }

    // Dereferences the shared pointer, so it may be called only between SetUpTestSuite and
    // TearDownTestSuite.
    static fs::path Prefix() { return prefix_->Path(); }
    static fs::path Bin() { return Prefix() / "bin"; }

    // The programs run offscreen, with their runtime, temporary and state files (settings, log) in the test's
    // folder.
    ProgramOptions Offscreen() const
    {
        // The offscreen platform lets Qt start without a display, and the time limit bounds a
        // launcher that fails to end by itself.
        return {.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                                {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                                {"XDG_RUNTIME_DIR", work_.Path().string()},
                                {"TMPDIR", work_.Path().string()},
                                {"XDG_STATE_HOME", work_.Path().string()}},
                .timeout = 120s};
    }

    testpaths::TempDir work_;

private:
    static testpaths::TempDir* prefix_;
};

testpaths::TempDir* InstallLayout::prefix_ = nullptr;

TEST_F(InstallLayout, TheLauncherItsWebViewModuleAndTheOperatorToolsAndNothingElse)
{
    std::vector<std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(Prefix())) {
        if (!entry.is_directory()) {
            installed.push_back(fs::relative(entry.path(), Prefix()).string());
        }
    }
    std::sort(installed.begin(), installed.end());
    // The module sits beside the launcher, where the launcher looks for it first.
    EXPECT_EQ(installed,
              (std::vector<std::string>{"bin/launcher", "bin/launcher-bundle", "bin/launcher-minires",
                                        "bin/launcher-pack", "bin/launcher-sign", "bin/launcher-skin",
                                        "bin/launcher-updatelist", "bin/launcher-webpage", "bin/launcher-webview.so"}));
    for (const char* program : {"launcher", "launcher-bundle", "launcher-minires", "launcher-pack", "launcher-sign",
                                "launcher-skin", "launcher-updatelist", "launcher-webpage"}) {
        EXPECT_EQ(::access((Bin() / program).c_str(), X_OK), 0) << program;
    }
}

TEST_F(InstallLayout, TheInstalledToolsRun)
{
    const struct
    {
        const char* program;
        const char* usage;
    } tools[] = {
        {"launcher-pack", "Usage:"},
        {"launcher-skin", "launcher-skin compile"},
        {"launcher-sign", "launcher-sign keygen"},
        {"launcher-updatelist", "launcher-updatelist"},
        {"launcher-minires", "launcher-minires"},
        {"launcher-bundle", "launcher-bundle --launcher"},
    };
    for (const auto& tool : tools) {
        const ProgramRun help = RunProgram(Bin() / tool.program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << tool.program << ": " << help.err;
        EXPECT_NE(help.out.find(tool.usage), std::string::npos) << tool.program << ": " << help.out;
    }
}

// The installed launcher finds a bundle's libraries beside itself before the system's (tools/bundle).
TEST_F(InstallLayout, TheInstalledLauncherLooksForLibrariesBesideItself)
{
    const ProgramRun dynamic = RunProgram("readelf", {"--dynamic", (Bin() / "launcher").string()});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.err;
    EXPECT_NE(dynamic.out.find("Library runpath: [$ORIGIN/lib]"), std::string::npos) << dynamic.out;
}

// The demo operator's copy made from the installed files alone, as scripts/run-demo.sh makes it from the
// build.
TEST_F(InstallLayout, TheInstalledToolsPackTheInstalledLauncher)
{
    // Each step feeds the next: the compiled skin goes into the packed launcher, which is then
    // inspected. The steps use ASSERT so that a failure is reported where it happens and not as a
    // missing input later.
    const fs::path skin = work_.Path() / "demo.skin";
    const fs::path packed = work_.Path() / "launcher";
    const ProgramRun compile =
        RunProgram(Bin() / "launcher-skin",
                   {"compile", (testpaths::SourceDir() / "demo/skin/demo.txt").string(), "-o", skin.string()});
    ASSERT_EQ(compile.exitCode, 0) << compile.err;
    const ProgramRun pack =
        RunProgram(Bin() / "launcher-pack", {"--binary", (Bin() / "launcher").string(), "--config",
                                             (testpaths::SourceDir() / "demo/operator.ini").string(), "--skin",
                                             skin.string(), "--output", packed.string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const ProgramRun inspect = RunProgram(Bin() / "launcher-pack", {"--inspect", packed.string()});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    // The line breaks on both sides make the match cover a whole line, so a longer title or
    // another key ending in sTitle does not pass.
    EXPECT_NE(inspect.out.find("\nsTitle=Aldra 演示服\n"), std::string::npos) << inspect.out;
}

// The installed launcher starts: without an appended record it says so and ends by itself.
TEST_F(InstallLayout, TheInstalledLauncherStarts)
{
    const ProgramRun launcher = RunProgram(Bin() / "launcher", {}, Offscreen());
    // The exact code tells the launcher's own orderly ending from a success or a crash.
    EXPECT_EQ(launcher.exitCode, 1) << launcher.err;
    EXPECT_NE(launcher.err.find("ReadExeInfo: no configuration record is appended"), std::string::npos) << launcher.err;
}

} // namespace
