#include "support/Digests.h"

#include "common/TestBytes.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

// (i * 31 + 7) mod 256, the content whose digests the table below was computed for independently.
std::string PatternContent(size_t size)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Gives 7, 38, 69 and so on. The mask makes it wrap: at i = 9 the sum is 286, stored as
        // 30.
        content[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    }
    return content;
}

std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& content)
{
    // Binary mode keeps line ends from being translated, which would change the digest. The stream
    // closes on return, so the caller can read the whole content at once.
    std::ofstream file(path, std::ios_base::binary);
    file << content;
    return path;
}

} // namespace

TEST(DigestsTest, Rfc1321Vectors)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, digest] : cases) {
        // Plain ASCII is the same in the code page, so both functions must agree. The last text
        // has 80 bytes and so runs past one 64-byte MD5 block.
        EXPECT_EQ(MD5OfBytes(BytesOf(text)), digest) << text;
        EXPECT_EQ(MD5OfText(text), digest) << text;
    }
}

TEST(DigestsTest, TextIsDigestedInTheAnsiCodePage)
{
    // Digests of the GBK bytes (游戏登陆器 = D3CE CFB7 B5C7 C2BD C6F7), computed independently.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"游戏登陆器", "2AEECF84427EE6A2C4F8AF1878FB4FD0"},
        {"中文", "BCCE109775E8E1972E9F5FCDA3E12895"},
        {"提示信息", "9BAA26E85375A34EB5E57A948917464F"},
        {"a😀", "771D1F0F5E79495265522D3392FFBADB"}, // a character GBK lacks becomes "?"
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(MD5OfText(text), digest) << text;
    }
    // The same characters digested as they stand in the source give another value, so the two
    // functions are not interchangeable beyond ASCII.
    EXPECT_NE(MD5OfText("中文"), MD5OfBytes(BytesOf("中文")));
}

TEST(DigestsTest, FileDigests)
{
    const testpaths::TempDir folder;
    const std::pair<size_t, std::string_view> cases[] = {
        {0, "D41D8CD98F00B204E9800998ECF8427E"},
        {102400, "403CCF89C608D9C7CE71E955F706EC5A"}, // exactly one chunk
        {204800, "1053ED3DF355520EAF4C1595A9389CA0"}, // two
        {250000, "14B98B2991A4E046829827051CB311B9"}, // two and a part
    };
    for (const auto& [size, digest] : cases) {
        const auto path = WriteFile(folder.Path() / ("pattern" + std::to_string(size)), PatternContent(size));
        EXPECT_EQ(MD5OfFile(path.string()), digest) << size;
    }
    // A name with a space and characters outside ASCII must open as well; the content is known
    // from the table of vectors.
    const auto named = WriteFile(folder.Path() / "游戏 文件.dat", "abc");
    EXPECT_EQ(MD5OfFile(named.string()), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(DigestsTest, UnreadableFileIsAnErrorNamingIt)
{
    const testpaths::TempDir folder;
    // The second path is the folder itself. It exists, so a test for existence alone would not
    // catch it.
    for (const auto& path : {folder.Path() / "missing.bin", folder.Path()}) {
        try {
            MD5OfFile(path.string());
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
}

TEST(DigestsTest, NewHexIdIsAFreshRandomGuid)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewHexId();
        // An assertion that stops the test, because the checks below index into the string.
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        // Counted without hyphens, the third group of a GUID starts at 12 (8 + 4) and the fourth
        // at 16.
        EXPECT_EQ(id[12], '4') << id;                                              // version 4: random
        EXPECT_NE(std::string_view("89AB").find(id[16]), std::string::npos) << id; // standard variant
        // The set drops duplicates, so one repeated id would leave it with fewer than 1000
        // entries.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}
