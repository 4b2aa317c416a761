/*
 * Writes small files and checks which bytes ReadSkinPackage cuts out of them for the offset and
 * size in a record. A range that cannot be read gives an empty result and a log line instead of a
 * partial skin. A size of zero or below is reported as having no skin, which is kept apart from a
 * failed read.
 */
#include "core/SkinPackageFile.h"

#include "common/LogCapture.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the record places the skin package, what is read, and the log line about it.
struct SkinCase
{
    const char* name;
    std::int32_t offset;
    std::int32_t size;
    Bytes expected;
    // A null pointer means that nothing may be logged.
    const char* logLine;
};

// An executable of the 100 bytes 0 to 99.
TEST(SkinPackageFile, TheRecordsBytesAreReadWhenTheyLieInsideTheFile)
{
    testpaths::TempDir dir;
    const std::string path = (dir.Path() / "launcher").string();
    Bytes file(100);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Each byte equals its own position, so the expected bytes can be read off the offset: 4
        // bytes from 10 are 10, 11, 12, 13.
        file[i] = static_cast<std::uint8_t>(i);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const std::string failed = "皮肤读取失败: " + path;
    // The edge lies at 100: 97 + 3 just fits and 97 + 4 does not. In the last case 50 + 0x7FFFFFFF
    // exceeds a signed 32-bit integer, so a range check that adds in that width could not be
    // relied on.
    const SkinCase cases[] = {
        {"inside", 10, 4, {10, 11, 12, 13}, nullptr},
        {"up to the end", 97, 3, {97, 98, 99}, nullptr},
        {"no skin", 10, 0, {}, "登陆器没有皮肤"},
        {"negative size", 10, -1, {}, "登陆器没有皮肤"},
        {"past the end", 97, 4, {}, failed.c_str()},
        {"offset past the end", 101, 1, {}, failed.c_str()},
        {"negative offset", -1, 2, {}, failed.c_str()},
        {"size that overflows with the offset", 50, 0x7FFFFFFF, {}, failed.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AExecutableStructure record;
        record.nSkinOffset = c.offset;
        record.nSkinSize = c.size;
        LogCapture log;
        EXPECT_EQ(ReadSkinPackage(path, record), c.expected);
        const std::vector<std::string>& lines = log.Stop();
        if (c.logLine != nullptr) {
            // The whole list is compared, so a second line would fail the case too.
            EXPECT_EQ(lines, std::vector<std::string>{c.logLine});
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(SkinPackageFile, AnExecutableThatCannotBeOpenedGivesNoSkin)
{
    testpaths::TempDir dir;
    const std::string path = (dir.Path() / "missing").string();
    AExecutableStructure record;
    record.nSkinOffset = 0;
    // One byte at offset 0 is a plausible range, which leaves the missing file as the reason for
    // the failure.
    record.nSkinSize = 1;
    LogCapture log;
    EXPECT_TRUE(ReadSkinPackage(path, record).empty());
    EXPECT_TRUE(log.Has("皮肤读取失败: " + path));
}

} // namespace
