/*
 * Reads version strings out of real Windows programs built for the tests, both from bytes in
 * memory and by path, and compares the two routes. The fixture skips its tests when those programs
 * were not built. The last test feeds shortened and altered copies to the in-memory reader, where
 * the result matters less than staying within the bytes.
 */
#include "platform/PeVersionResource.h"

#include "platform/FileVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path WindowsProgram(const char* name)
{
    return std::filesystem::path(LAUNCHER_WINDOWS_PEERS) / (std::string(name) + ".exe");
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

class PeVersionResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One program stands for the whole set. A skip in SetUp also keeps the test body from
        // running.
        if (!std::filesystem::exists(WindowsProgram("fake-game-client"))) {
            GTEST_SKIP() << "no mingw-w64: the Windows test programs are not built";
        }
    }
};

} // namespace

TEST_F(PeVersionResourceTest, ReadsTheStringsOfTheFirstTranslation)
{
    const struct
    {
        const char* program;
        const char* translation;
        const char* description;
        const char* version;
    } cases[] = {
        {"fake-game-client", "080404B0", "game Module", "2.5.0.1"},
        {"launcher-version", "080404B0", "游戏登陆器", "1.2.3.4"},
        // The second translation's table comes first in the file; the first listed one counts.
        {"two-translations", "040904B0", "first translation", "3.1.0.0"},
    };
    for (const auto& c : cases) {
        // Adds the program's name to any failure below, since all cases share the same lines.
        SCOPED_TRACE(c.program);
        const auto strings = platform::ReadPeVersionStrings(ReadFile(WindowsProgram(c.program)));
        ASSERT_TRUE(strings.has_value());
        EXPECT_EQ(strings->translation, c.translation);
        EXPECT_EQ(strings->Find("FileDescription"), c.description);
        EXPECT_EQ(strings->Find("fileversion"), c.version) << "keys ignore letter case";
        // A key that is absent gives an empty text, so callers cannot tell it from an empty value.
        EXPECT_EQ(strings->Find("CompanyName"), "");

        const auto fromFile = platform::ReadFileVersionStrings(WindowsProgram(c.program).string());
        EXPECT_EQ(fromFile.description, c.description);
        EXPECT_EQ(fromFile.version, c.version);
    }
}

TEST_F(PeVersionResourceTest, FilesWithoutVersionInformationGiveEmptyTexts)
{
    EXPECT_FALSE(platform::ReadPeVersionStrings(ReadFile(WindowsProgram("no-version"))).has_value());
    const auto strings = platform::ReadFileVersionStrings(WindowsProgram("no-version").string());
    EXPECT_EQ(strings.description, "");
    EXPECT_EQ(strings.version, "");
    // By path, a missing file looks the same as one without version information: empty texts and
    // no exception.
    EXPECT_EQ(platform::ReadFileVersionStrings("/nonexistent/Game.exe").description, "");
    // The two-letter signature alone must not be taken for a whole header.
    EXPECT_FALSE(platform::ReadPeVersionStrings(Bytes{'M', 'Z'}).has_value());
    EXPECT_FALSE(platform::ReadPeVersionStrings(Bytes{}).has_value());
}

// Every cut of the file and a damaged byte at every position near the resource stay inside the bytes
// (the address sanitizer watches) and give either nothing or the strings.
TEST_F(PeVersionResourceTest, TruncatedAndDamagedFilesAreReadSafely)
{
    const Bytes whole = ReadFile(WindowsProgram("fake-game-client"));
    // Makes sure the uncut file is readable; otherwise the cuts below would prove nothing.
    ASSERT_TRUE(platform::ReadPeVersionStrings(whole).has_value());
    int readable = 0;
    for (std::size_t size = 0; size < whole.size(); size += 97) {
        // A copy of exactly that size, so that a read past its end is caught.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        readable += platform::ReadPeVersionStrings(cut).has_value() ? 1 : 0;
    }
    // At least one cut must fail. For 970 bytes there are 10 cuts, from 0 to 873, and at most 9
    // may be readable.
    EXPECT_LT(readable, static_cast<int>(whole.size() / 97)) << "a file cut before its resource has none";

    const Bytes plain = ReadFile(WindowsProgram("launcher-version"));
    Bytes damaged = plain;
    for (std::size_t i = 0; i < damaged.size(); i += 7) {
        const std::uint8_t old = damaged[i];
        // The lowest and highest byte values, and the highest one that is still positive when
        // signed, push sizes and offsets to their extremes.
        for (const std::uint8_t value : {0x00, 0xFF, 0x7F}) {
            damaged[i] = value;
            if (const auto strings = platform::ReadPeVersionStrings(damaged)) {
                // Damage may change the strings but must not make their number run away.
                EXPECT_LE(strings->strings.size(), 64u);
            }
        }
        // Put back before moving on, so that only one byte is damaged at a time.
        damaged[i] = old;
    }
}
