/*
 * Runs the update list tool on small temporary folders and checks the JSON entries it prints and
 * the errors it gives. The expected digests are computed separately, the MD5 by the support
 * library and the SHA-256 by sha256sum, so the tool is not measured against its own output.
 * Entries are compared as text, which fixes the order of the keys and the spacing as well as the
 * values.
 */
#include "common/OpenSslTool.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "support/Digests.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

ProgramRun UpdateList(const std::vector<std::string>& arguments)
{
    return RunProgram(LAUNCHER_UPDATELIST_TOOL, arguments);
}

// One --type names a folder and the other a single file. theme 1.mp3 takes its class from Music,
// Game.dat from its own name, and items.dat, which neither matches, gets dtSystem.
TEST(UpdateListToolTest, ListsEveryFileWithItsDigestFolderAndClass)
{
    testpaths::TempDir temp;
    const fs::path game = temp.Path() / "game";
    WriteText(game / "Data" / "items.dat", "items");
    WriteText(game / "Music" / "theme 1.mp3", "music");
    WriteText(game / "Game.dat", "game");
    const ProgramRun run = UpdateList({"--folder", game.string(), "--base-url", "https://cdn.example/files", "--type",
                                       "Music=dtBackground", "--type", "Game.dat=dtDownIfNeed"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string digest = MD5OfFile((game / "Data" / "items.dat").string());
    // The SHA-256 as sha256sum writes it.
    const std::string sha256 =
        openssltool::Shell("sha256sum " + openssltool::Quoted(game / "Data" / "items.dat")).substr(0, 64);
    EXPECT_NE(
        run.out.find(R"({"Url": "https://cdn.example/files/Data/items.dat", "Code": ")" + digest + R"(", "Sha256": ")" +
                     sha256 +
                     R"(", "Path": "Data", "FileName": "items.dat", "DownKind": "dkHttp", "DownType": "dtSystem"})"),
        std::string::npos)
        << run.out;
    // The space is written as %20 in the address, while FileName keeps it as it is on disk.
    EXPECT_NE(run.out.find(R"("Url": "https://cdn.example/files/Music/theme%201.mp3")"), std::string::npos);
    EXPECT_NE(run.out.find(R"("FileName": "theme 1.mp3", "DownKind": "dkHttp", "DownType": "dtBackground")"),
              std::string::npos);
    // A file directly in the listed folder has an empty Path.
    EXPECT_NE(run.out.find(R"("Path": "", "FileName": "Game.dat", "DownKind": "dkHttp", "DownType": "dtDownIfNeed")"),
              std::string::npos);
}

TEST(UpdateListToolTest, ClearErrors)
{
    testpaths::TempDir temp;
    WriteText(temp.Path() / "a.dat", "a");
    const std::string folder = temp.Path().string();
    // Missing or unknown arguments give exit code 2. Arguments that are complete but have an
    // unusable value give 1: a wrong scheme, a folder that does not exist, an unknown class, or a
    // --type that matches no file, as b.dat does when only a.dat exists.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--folder", folder}, 2, "--folder and --base-url are required"},
        {{"--folder", folder, "--base-url", "ftp://x/"}, 1, "must start with https://"},
        {{"--folder", folder + "/missing", "--base-url", "https://x/"}, 1, "not a folder"},
        {{"--folder", folder, "--base-url", "https://x/", "--type", "a.dat=dtLater"}, 1, "unknown update class"},
        {{"--folder", folder, "--base-url", "https://x/", "--type", "b.dat=dtSystem"}, 1, "no file below the folder"},
        {{"--bogus"}, 2, "unknown argument --bogus"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = UpdateList(c.arguments);
        // The expected message is printed on failure to show which case it was.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    const ProgramRun help = UpdateList({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
}

} // namespace
