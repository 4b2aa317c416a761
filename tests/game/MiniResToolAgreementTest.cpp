#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "game/MiniResDescription.h"
#include "game/MiniResourceFixture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace minitest;

// launcher-minires either refuses an input or writes a description that the launcher reads whole: it
// never publishes one that every launcher would then refuse.
TEST(MiniResToolAgreement, TheToolRefusesWhatTheLauncherWouldRefuseAndTheLauncherReadsTheRest)
{
    const std::string longFolder(150, 'f');
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, QByteArray>> files;
        int exitCode;
        const char* says;
    } cases[] = {
        {"a WZL and a DATA library with one stem",
         {{"Data/Hum.wzl", "wzl"},
          {"Data/Hum.wzx", IndexOf({0})},
          {"Data/Hum.data", "data"},
          {"Data/Hum.idx", IndexOf({0})}},
         1,
         "the same name without extension"},
        {"libraries differing in letter case",
         {{"Data/Hum.wzl", "wzl"}, {"Data/HUM.wzl", "WZL"}, {"Data/Hum.wzx", IndexOf({0})}},
         1,
         "the same name without extension"},
        {"DEL in a name", {{"Wav/a\x7F.wav", "sound"}}, 1, "DEL"},
        {"a name of 201 bytes", {{longFolder + "/" + std::string(50, 'n'), "x"}}, 1, "longer than 200 bytes"},
        {"a name of 200 bytes", {{longFolder + "/" + std::string(49, 'n'), "x"}}, 0, ""},
        {"an index in another letter case", {{"Data/HUM.WZL", "wzl"}, {"Data/hum.wzx", IndexOf({0})}}, 0, ""},
    };
    for (const auto& c : cases) {
        testpaths::TempDir temp;
        for (const auto& [name, bytes] : c.files) {
            Write(temp.Path() / "in" / name, bytes);
        }
        const ProgramRun run = RunProgram(LAUNCHER_MINIRES_TOOL, {"--input", (temp.Path() / "in").string(), "--output",
                                                                  (temp.Path() / "out").string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        const QByteArray description = Read(temp.Path() / "out/minires.json");
        if (c.exitCode != 0) {
            EXPECT_TRUE(description.isEmpty()) << c.what;
            continue;
        }
        const TMiniResDescriptionResult parsed = ParseMiniResDescription(description);
        EXPECT_TRUE(parsed.package) << c.what << ": " << parsed.error.toStdString();
    }
}

} // namespace
