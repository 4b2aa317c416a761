/*
 * Checks SHA-256 digests of memory, streams and files against published values and against
 * sha256sum, then the functions built on them: the progress callback that can cancel, the reader
 * of hexadecimal digests, and the checks that compare content with an expected digest. The same
 * content is digested by more than one route, and the routes must agree.
 */
#include "trust/Sha256.h"

#include "common/OpenSslTool.h"
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// The span points into the caller's text and copies nothing, so the text must outlive it.
std::span<const std::uint8_t> BytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Several chunks and a piece: a digest that restarted or dropped a chunk would differ from sha256sum's.
std::string LargeContent()
{
    // Three times 1048576 bytes plus 17, 3145745 in all, so the content does not end on a round
    // chunk boundary.
    std::string bytes(3 * (1 << 20) + 17, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits, and the start value is fixed, so each call gives
        // the same bytes. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Sha256, DigestsOfBytesAreTheStandardOnes)
{
    // FIPS 180-2 examples.
    EXPECT_EQ(Sha256Hex(Sha256OfBytes(BytesOf(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(Sha256OfBytes(BytesOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, AStreamFedInPiecesGivesTheDigestOfTheWholeAndStartsOver)
{
    const std::string content = LargeContent();
    Sha256Stream stream;
    // 65537 is one more than a multiple of the 64-byte SHA-256 block, so the pieces drift against
    // the block boundaries and the stream must carry partial blocks over. The last piece is
    // shorter; substr cuts it at the end.
    for (std::size_t at = 0; at < content.size(); at += 65537) {
        const std::string_view piece = std::string_view(content).substr(at, 65537);
        stream.Update(piece.data(), piece.size());
    }
    EXPECT_EQ(stream.Final(), Sha256OfBytes(BytesOf(content)));
    // No new stream is made: Final must have reset the state, or the earlier content would still
    // count here.
    stream.Update("abc", 3);
    EXPECT_EQ(Sha256Hex(stream.Final()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, FileDigestsAgreeWithSha256sum)
{
    testpaths::TempDir dir;
    const std::string content = LargeContent();
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string_view>{"empty", ""}, {"small 小文件", "one line\n"}, {"large", content}}) {
        const fs::path path = dir.Path() / name;
        testpaths::WriteAll(path, bytes);
        // sha256sum prints 64 hexadecimal digits and then the file name, so the first 64
        // characters are the digest.
        const std::string theirs = openssltool::Shell("sha256sum " + openssltool::Quoted(path)).substr(0, 64);
        EXPECT_EQ(Sha256Hex(Sha256OfFile(testpaths::Utf8(path))), theirs) << name;
        EXPECT_EQ(Sha256OfFile(testpaths::Utf8(path)), Sha256OfBytes(BytesOf(bytes))) << name;
    }
}

TEST(Sha256, ProgressSeesEveryByteAndCanStopTheDigest)
{
    testpaths::TempDir dir;
    const std::string content = LargeContent();
    const fs::path path = dir.Path() / "large";
    testpaths::WriteAll(path, content);
    std::vector<std::uint64_t> seen;
    Sha256OfFile(path.string(), [&seen](std::uint64_t digested) {
        seen.push_back(digested);
        return true;
    });
    ASSERT_GE(seen.size(), 4u);
    // The callback gets the running total, not the size of each chunk, so the values never fall
    // and the last one equals the file size.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), content.size());

    int calls = 0;
    // The first call returns true (1 < 2) and the second false, so the digest stops there and no
    // third call follows.
    EXPECT_THROW(Sha256OfFile(path.string(), [&calls](std::uint64_t) { return ++calls < 2; }), Sha256Cancelled);
    EXPECT_EQ(calls, 2);
    // The expected digest is well formed, so the check gets as far as reading the file; cancelling
    // then comes back as a result instead of an exception.
    const DigestCheckResult stopped =
        CheckFileSha256(path.string(), std::string(64, 'a'), [](std::uint64_t) { return false; });
    EXPECT_EQ(stopped.check, DigestCheck::Cancelled);
}

TEST(Sha256, HexDigestsAreReadInEitherLetterCaseAndOnlyWhole)
{
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const Sha256Digest abc = Sha256OfBytes(BytesOf("abc"));
    for (const std::string& accepted : {lower, upper, "BA7816bf" + lower.substr(8)}) {
        EXPECT_EQ(ParseSha256Hex(accepted), abc) << accepted;
    }
    // The empty string, the 63 digits and the 65 digits fail by length. The other four are exactly
    // 64 characters long, so only a check of each character refuses them: a space, a g, a line
    // break, and the x of 0x.
    for (const std::string& refused : {std::string(), lower.substr(1), lower + "0", " " + lower.substr(1),
                                       lower.substr(0, 63) + "g", lower.substr(0, 63) + "\n", "0x" + lower.substr(2)}) {
        EXPECT_FALSE(ParseSha256Hex(refused).has_value()) << refused;
    }
}

TEST(Sha256, FileCheckTellsEveryOutcomeApart)
{
    testpaths::TempDir dir;
    const fs::path path = dir.Path() / "package.zip";
    testpaths::WriteAll(path, "abc");
    const std::string digest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // The file holds abc and the digest is its own in capitals, so the first case also shows that
    // letter case does not matter. Cutting two digits leaves 62, which is malformed, while 64
    // zeros are well formed but wrong.
    const struct
    {
        std::string path;
        std::string expected;
        DigestCheck check;
    } cases[] = {
        {path.string(), digest, DigestCheck::Match},
        {path.string(), "", DigestCheck::Missing},
        {path.string(), digest.substr(2), DigestCheck::Malformed},
        {path.string(), std::string(64, '0'), DigestCheck::Mismatch},
        {(dir.Path() / "missing.zip").string(), digest, DigestCheck::Unreadable},
    };
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    for (const auto& c : cases) {
        const DigestCheckResult result = CheckFileSha256(c.path, c.expected);
        EXPECT_EQ(result.check, c.check) << c.path << " " << c.expected;
        EXPECT_EQ(result.Matches(), c.check == DigestCheck::Match);
        // The file's bytes in memory come to the same outcome.
        if (c.check != DigestCheck::Unreadable) {
            EXPECT_EQ(CheckBytesSha256(abc, c.expected).check, c.check) << c.expected;
        }
        // Before anything is read only the expectation counts: whether it names a digest at all.
        const bool named = c.check != DigestCheck::Missing && c.check != DigestCheck::Malformed;
        // Mismatch and Unreadable also expect Match here, because both cases give a well-formed
        // digest and their trouble only shows once the file is read.
        EXPECT_EQ(ExpectedSha256Check(c.expected), named ? DigestCheck::Match : c.check) << c.expected;
    }
    // On a mismatch the result carries the digest actually found, in small letters, whether the
    // bytes came from a file or from memory.
    EXPECT_EQ(CheckFileSha256(path.string(), std::string(64, '0')).actualHex,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CheckBytesSha256(abc, std::string(64, '0')).actualHex,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(CheckFileSha256((dir.Path() / "missing.zip").string(), digest).error.find("missing.zip"),
              std::string::npos);
}

} // namespace
