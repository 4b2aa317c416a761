// The operator's walkthrough (docs/walkthrough.md) run as written: its sh blocks in an empty folder with
// the built tools on the PATH, then the packed launcher started as its "start-launcher" block says, in a
// network of its own with the guide's nginx on loopback; then what the player would find is checked.

#include "common/PrivateNetwork.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "common/WaitUntil.h"
#include "core/LauncherProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FencedBlock
{
    std::string info; // what follows the opening fence: "sh", "sh start-launcher", "json", ...
    std::string body;
    int line = 0; // of the opening fence
};

// The fenced code blocks of a markdown text, at any indentation.
std::vector<FencedBlock> FencedBlocks(const std::string& markdown)
{
    std::vector<FencedBlock> blocks;
    std::istringstream lines(markdown);
    std::string line;
    bool inside = false;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const auto start = line.find_first_not_of(' ');
        const bool fence = start != std::string::npos && line.compare(start, 3, "```") == 0;
        if (!inside && fence) {
            std::string info = line.substr(start + 3);
            while (!info.empty() && (info.back() == ' ' || info.back() == '\r')) {
                info.pop_back();
            }
            blocks.push_back({info, {}, number});
            inside = true;
        } else if (inside && fence) {
            inside = false;
        } else if (inside) {
            blocks.back().body += line + "\n";
        }
    }
    EXPECT_FALSE(inside) << "a code block of the guide is not closed";
    return blocks;
}

// The guide's shell blocks before and after the block that starts the launcher, and that block.
struct Walkthrough
{
    std::string before;
    std::string launch;
    std::string after;
};

Walkthrough SplitWalkthrough(const std::vector<FencedBlock>& blocks)
{
    Walkthrough walkthrough;
    bool launched = false;
    for (const FencedBlock& block : blocks) {
        const std::string origin = "# docs/walkthrough.md, line " + std::to_string(block.line) + "\n";
        if (block.info == "sh start-launcher") {
            EXPECT_FALSE(launched) << "the guide starts the launcher twice";
            launched = true;
            walkthrough.launch = block.body;
        } else if (block.info == "sh") {
            (launched ? walkthrough.after : walkthrough.before) += origin + block.body;
        }
    }
    return walkthrough;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The PATH of an operator who installed the tools: the launcher and each tool found by its name.
std::string ToolPath()
{
    std::string path;
    for (const char* program : {LAUNCHER_PROGRAM, LAUNCHER_PACK_TOOL, LAUNCHER_SKIN_TOOL, LAUNCHER_UPDATELIST_TOOL}) {
        path += fs::path(program).parent_path().string() + ":";
    }
    const char* system = std::getenv("PATH");
    return path + (system != nullptr ? system : "/usr/sbin:/usr/bin:/sbin:/bin");
}

ProgramRun RunShell(const std::string& script, const fs::path& folder, const std::string& home)
{
    return RunProgram("/bin/bash", {"-euo", "pipefail", "-c", script},
                      {.environment = {{"PATH", ToolPath()}, {"HOME", home}, {"LC_ALL", "C.UTF-8"}},
                       .workingFolder = folder,
                       .timeout = std::chrono::seconds(120)});
}

// The guide's trial nginx, should the test end before the guide stops it.
struct GuideNginxStop
{
    fs::path pidFile;
    ~GuideNginxStop()
    {
        std::ifstream file(pidFile);
        pid_t pid = 0;
        if (file >> pid && pid > 0) {
            ::kill(pid, SIGQUIT);
        }
    }
};

TEST(Walkthrough, TheGuidesCommandsMakeALauncherThatBringsTheGameUpToDate)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    const Walkthrough guide = SplitWalkthrough(FencedBlocks(ReadText(testpaths::SourceDir() / "docs/walkthrough.md")));
    ASSERT_FALSE(guide.before.empty());
    // The start is one command: the packed copy in the work folder.
    std::string command = guide.launch;
    while (!command.empty() && command.back() == '\n') {
        command.pop_back();
    }
    ASSERT_TRUE(command.starts_with("./") && command.find_first_of(" \n") == std::string::npos) << command;

    testpaths::TempDir temp;
    const fs::path work = temp.Path() / "work";
    const fs::path runtime = temp.Path() / "runtime";
    fs::create_directories(work);
    fs::create_directories(runtime);
    // nginx serves the site with its workers' rights (nobody when the test runs as root).
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(runtime, fs::perms::owner_all);
    const GuideNginxStop nginxStop{work / "nginx.pid"};

    const ProgramRun before = RunShell(guide.before, work, (runtime / "home").string());
    ASSERT_EQ(before.exitCode, 0) << before.out << before.err;

    LauncherProcess::Options options;
    options.ownNetwork = false; // the guide's nginx lives in this test's network
    LauncherProcess launcher(work / command.substr(2), runtime, work, options);
    ASSERT_TRUE(launcher.WaitForLog("Print 关键更新已完成,可以进入游戏了")) << launcher.Log();

    // The game folder: the main package, then the patch over it, the checked files under their Chinese
    // names, the kept version and the launcher's copy.
    const fs::path game = work / "GameClient7";
    EXPECT_EQ(ReadText(game / "Game.exe"), "stand-in for the game client\n");
    EXPECT_EQ(ReadText(game / "Data/items.dat"), "items 1.0.1\n");
    EXPECT_EQ(ReadText(game / "地图资源/新地图.map"), "map of the new region\n");
    EXPECT_EQ(ReadText(game / "mod_tzmr_version.txt"), ReadText(work / "site/launcher/mod_tzmr_version.txt"));
    EXPECT_TRUE(fs::exists(game / "AldraLauncher"));
    EXPECT_EQ(launcher.Log().find("更新包下载失败"), std::string::npos) << launcher.Log();

    // The shortcut: the file after sAppName, the name players read is the title.
    const std::string entry = ReadText(runtime / "home/Desktop/AldraLauncher.desktop");
    EXPECT_NE(entry.find("\nName=奥德拉 演示服\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"" + game.string() + "/AldraLauncher\""), std::string::npos) << entry;

    // The tree shows the state suffix; the packages came with the guide's resVer.
    EXPECT_NE(launcher.Log().find("DisplayName(龙城) StateText(-畅通)"), std::string::npos) << launcher.Log();
    const std::string access = ReadText(work / "nginx-access.log");
    EXPECT_NE(access.find("GET /launcher/mod_tzmr.zip?v=1 "), std::string::npos) << access;
    EXPECT_NE(access.find("GET /launcher/mod_tzmr_patch.zip?v=1 "), std::string::npos) << access;
    EXPECT_NE(access.find("GET /launcher/files/%E5%9C%B0%E5%9B%BE%E8%B5%84%E6%BA%90/"), std::string::npos) << access;

    launcher.Terminate();
    launcher.WaitForExit();
    const ProgramRun after = RunShell(guide.after, work, (runtime / "home").string());
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(work / "nginx.pid"); }, std::chrono::seconds(10)))
        << "the guide's last block stops its nginx";
}

} // namespace
