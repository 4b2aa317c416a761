#include "common/RunProgram.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A header of 48 bytes, then the 32-bit little-endian offsets.
std::string Index(const std::vector<std::uint32_t>& offsets)
{
    std::string index(48, 'h');
    for (const std::uint32_t offset : offsets) {
        for (int i = 0; i < 4; ++i) {
            index += static_cast<char>(offset >> (8 * i));
        }
    }
    return index;
}

std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).generic_string() + (entry.is_directory() ? "/" : ""));
    }
    return names;
}

ProgramRun MiniRes(const fs::path& input, const fs::path& output, const std::string& partSize = "1000")
{
    return RunProgram(LAUNCHER_MINIRES_TOOL,
                      {"--input", input.string(), "--output", output.string(), "--part-size", partSize});
}

TEST(MiniResToolTest, FindsIndexFilesWhateverTheirLetterCase)
{
    testpaths::TempDir temp;
    Write(temp.Path() / "in/DATA/HUM.WZL", std::string(3000, 'w'));
    Write(temp.Path() / "in/DATA/hum.Wzx", Index({48, 1000, 2000}));
    Write(temp.Path() / "in/Data/Prguse.DATA", std::string(3000, 'd'));
    Write(temp.Path() / "in/Data/PRGUSE.idx", Index({48, 1500}));
    const ProgramRun run = MiniRes(temp.Path() / "in", temp.Path() / "out");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("2 image libraries in 5 parts, 2 plain files"), std::string::npos) << run.out;
    const std::string description = Read(temp.Path() / "out/minires.json");
    EXPECT_NE(description.find(R"("FileName": "DATA/HUM.WZL", "LibKind": 1)"), std::string::npos) << description;
    EXPECT_NE(description.find(R"("FileName": "Data/Prguse.DATA", "LibKind": 0)"), std::string::npos) << description;
    EXPECT_EQ(Read(temp.Path() / "out/DATA/HUM.WZL2"), std::string(1000, 'w'));

    // Two index files that differ only in letter case leave the choice open: refused, naming both.
    Write(temp.Path() / "in/DATA/HUM.WZX", Index({48}));
    const ProgramRun ambiguous = MiniRes(temp.Path() / "in", temp.Path() / "out2");
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_NE(ambiguous.err.find("more than one index file"), std::string::npos) << ambiguous.err;
    EXPECT_NE(ambiguous.err.find("hum.Wzx"), std::string::npos) << ambiguous.err;
    EXPECT_FALSE(fs::exists(temp.Path() / "out2"));
}

TEST(MiniResToolTest, ARunIntoAnEarlierOutputLeavesExactlyWhatTheNewDescriptionNames)
{
    testpaths::TempDir temp;
    const fs::path in = temp.Path() / "in";
    const fs::path out = temp.Path() / "out";
    Write(in / "Data/Hum.wzl", std::string(3000, 'w'));
    Write(in / "Data/Hum.wzx", Index({48, 1000, 2000}));
    Write(in / "Old/gone.wav", "a sound that is removed later");
    ASSERT_EQ(MiniRes(in, out).exitCode, 0);
    EXPECT_TRUE(fs::exists(out / "Data/Hum.wzl2"));
    // What the operator keeps there and what the tool never writes stay.
    Write(out / "index.html", "the operator's page");
    Write(out / "Data/readme.txt", "notes");

    // Fewer parts, a file gone, a new one.
    fs::remove(in / "Old/gone.wav");
    Write(in / "Data/Hum.wzx", Index({48, 2000}));
    Write(in / "Wav/new.wav", "new");
    const ProgramRun run = MiniRes(in, out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::set<std::string> expected = {
        "Data/", "Data/Hum.wzl0", "Data/Hum.wzl1", "Data/Hum.wzx.z", "Data/readme.txt",
        "Wav/",  "Wav/new.wav.z", "index.html",    "minires.json",
    };
    EXPECT_EQ(FilesBelow(out), expected);
    EXPECT_EQ(Read(out / "Data/Hum.wzl1"), std::string(1000, 'w'));
}

TEST(MiniResToolTest, ARefusedInputLeavesTheEarlierOutputAlone)
{
    testpaths::TempDir temp;
    const fs::path in = temp.Path() / "in";
    const fs::path out = temp.Path() / "out";
    Write(in / "Data/Hum.wzl", std::string(3000, 'w'));
    Write(in / "Data/Hum.wzx", Index({48, 1000, 2000}));
    ASSERT_EQ(MiniRes(in, out).exitCode, 0);
    const std::set<std::string> before = FilesBelow(out);
    const std::string description = Read(out / "minires.json");

    // The same stem as a DATA library: the launcher could find only one of them.
    Write(in / "Data/Hum.data", std::string(10, 'd'));
    Write(in / "Data/Hum.idx", Index({48}));
    const ProgramRun run = MiniRes(in, out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the launcher would refuse the description"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Data/Hum.wzl"), std::string::npos) << run.err;
    EXPECT_EQ(FilesBelow(out), before);
    EXPECT_EQ(Read(out / "minires.json"), description);
}

TEST(MiniResToolTest, AnInputFolderInsideTheOutputFolderIsNeverCleared)
{
    testpaths::TempDir temp;
    const fs::path out = temp.Path() / "www";
    const fs::path in = out / "full";
    // Input files whose names look like what the tool writes.
    Write(in / "Data/Hum.wzl", std::string(100, 'w'));
    Write(in / "Data/Hum.wzx", Index({48}));
    Write(in / "Data/Old.wzl7", "a backup the operator keeps");
    Write(in / "Wav/packed.z", "a file of the game");
    Write(out / "Data/Gone.wzl0", "a part of an earlier run");
    const ProgramRun run = MiniRes(in, out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(out / "Data/Gone.wzl0"));
    EXPECT_EQ(Read(in / "Data/Old.wzl7"), "a backup the operator keeps");
    EXPECT_EQ(Read(in / "Wav/packed.z"), "a file of the game");
    EXPECT_TRUE(fs::exists(out / "Data/Hum.wzl0"));
    EXPECT_TRUE(fs::exists(out / "Wav/packed.z.z"));
}

} // namespace
