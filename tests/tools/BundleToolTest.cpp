#include "common/RunProgram.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// launcher-bundle's refusals: each says what is wrong, exits non-zero and leaves no bundle behind. A bundle
// that is made, and runs, is tried in tests/bundle.

namespace {

namespace fs = std::filesystem;

TEST(BundleTool, RefusesBadInputWithAReasonAndWritesNothing)
{
    testpaths::TempDir dir;
    const std::string text = (dir.Path() / "notes.txt").string();
    std::ofstream(text) << "not a program";
    const std::string output = (dir.Path() / "out" / "Bundle").string();
    const std::string missing = (dir.Path() / "missing").string();
    // An operator's folder in the output's place is not a bundle to replace.
    const fs::path own = dir.Path() / "own";
    fs::create_directories(own);
    std::ofstream(own / "keep.txt") << "the operator's";
    const fs::path copy = dir.Path() / "copy" / "launcher";
    fs::create_directories(copy.parent_path());
    fs::copy_file(LAUNCHER_PROGRAM, copy);
    const fs::path named = dir.Path() / "named" / "qt.conf";
    fs::create_directories(named.parent_path());
    fs::copy_file(LAUNCHER_PROGRAM, named);
    // The build's launcher looks for lib/ beside itself; /bin/true does not.
    const std::string launcher = LAUNCHER_PROGRAM;
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string reason;
    } cases[] = {
        {{}, 2, "nothing to do"},
        {{"--launcher", launcher}, 2, "--launcher and --output are both needed"},
        {{"--launcher", launcher, "--launcher", launcher, "--output", output}, 2, "--launcher is given twice"},
        {{"--frobnicate"}, 2, "unknown argument --frobnicate"},
        {{"--launcher", launcher, "--output"}, 2, "--output needs a value"},
        {{"--launcher", missing, "--output", output, "--webview", text, "--webpage", text},
         1,
         "the packed launcher " + missing},
        {{"--launcher", launcher, "--output", output, "--webview", missing, "--webpage", text},
         1,
         "the web view module " + missing},
        {{"--launcher", launcher, "--output", output, "--webview", text, "--webpage", missing},
         1,
         "the page program " + missing},
        {{"--launcher", text, "--output", output, "--webview", text, "--webpage", text},
         1,
         "patchelf cannot read the run path"},
        {{"--launcher", "/bin/true", "--output", output, "--webview", text, "--webpage", text}, 1, "not $ORIGIN/lib"},
        {{"--launcher", launcher, "--output", own.string(), "--webview", text, "--webpage", text},
         1,
         "is not a player bundle"},
        {{"--launcher", launcher, "--output", (own / "keep.txt").string(), "--webview", text, "--webpage", text},
         1,
         "is a file, not a bundle folder"},
        {{"--launcher", copy.string(), "--output", copy.parent_path().string(), "--webview", text, "--webpage", text},
         1,
         "holds " + copy.string()},
        {{"--launcher", named.string(), "--output", output, "--webview", text, "--webpage", text},
         1,
         "qt.conf is taken by the bundle"},
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front() + " ... " + c.arguments.back();
        SCOPED_TRACE(shown);
        const ProgramRun run = RunProgram(LAUNCHER_BUNDLE_TOOL, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(output + ".tar.gz"));
        EXPECT_FALSE(fs::exists(output + ".part"));
    }
    EXPECT_EQ(testpaths::ReadAll(own / "keep.txt"), "the operator's");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(testpaths::ReadAll(text), "not a program");
}

TEST(BundleTool, HelpDescribesTheBundle)
{
    const ProgramRun run = RunProgram(LAUNCHER_BUNDLE_TOOL, {"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* part : {"launcher-bundle --launcher <packed copy> --output <folder>", "<folder>.tar.gz", "qt.conf",
                             "QtWebEngineProcess", "libgl1, libegl1, libfontconfig1, fonts-noto-cjk"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
}

} // namespace
