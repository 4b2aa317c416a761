/*
 * Builds resource descriptions in memory and checks which ones DescriptionProblem accepts: an
 * empty string means accepted, other text names the broken rule. The limit test takes one small
 * valid outline, moves a single quantity to its bound and then one step past it. The other tests
 * build their outlines from nothing, to try clashing libraries and bad names. LibraryKey and
 * NameProblem are also called directly, so that each helper and the check of the whole outline are
 * held to the same answer.
 */
#include "miniresformat/MiniResRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace miniresformat;

// The valid starting point of the limit test. Its cases reach into libraries[0], parts[1] and
// plainFiles[0], so it must keep at least one library with two parts and one plain file.
DescriptionOutline OneOfEach()
{
    DescriptionOutline outline;
    // Each part is a start and an end offset, the end exclusive: {1000, 2000} is 1000 bytes long
    // and begins where the first part stops. The 6 is the image count.
    outline.libraries.push_back({"Data/Prguse.wzl", {{0, 1000}, {1000, 2000}}, 6});
    outline.plainFiles.push_back({"Wav/7.wav", 5000, 4950});
    return outline;
}

TEST(MiniResRules, EveryLimitHoldsAtItsBoundAndBreaksJustPastIt)
{
    // For each limit, pastLimit runs on the outline that atLimit has already changed, so it needs
    // only the one smallest step over the bound.
    const struct
    {
        const char* what;
        std::function<void(DescriptionOutline&)> atLimit;
        std::function<void(DescriptionOutline&)> pastLimit;
        const char* says;
    } cases[] = {
        {"libraries",
         [](DescriptionOutline& d) {
             // Clearing first makes the count exactly kMaxImageFiles. The numbered names keep the
             // keys apart, so no clash is reported instead of the limit.
             d.libraries.clear();
             for (std::size_t i = 0; i < kMaxImageFiles; ++i) {
                 d.libraries.push_back({std::to_string(i) + ".wzl", {}, 0});
             }
         },
         [](DescriptionOutline& d) {
             d.libraries.push_back({"extra.wzl", {}, 0});
         },
         "image libraries"},
        {"parts",
         [](DescriptionOutline& d) {
             auto& parts = d.libraries[0].parts;
             parts.clear();
             // Parts of one byte each, {0, 1}, {1, 2} and so on, keep lengths and offsets small
             // while the number of parts reaches its bound.
             for (std::uint64_t i = 0; i < kMaxParts; ++i) {
                 parts.push_back({i, i + 1});
             }
         },
         [](DescriptionOutline& d) {
             d.libraries[0].parts.push_back({kMaxParts, kMaxParts + 1});
         },
         "parts"},
        {"images", [](DescriptionOutline& d) { d.libraries[0].imageCount = kMaxImages; },
         [](DescriptionOutline& d) { ++d.libraries[0].imageCount; }, "images"},
        {"part bytes",
         [](DescriptionOutline& d) {
             // The length is end minus start, so this part has exactly kMaxPartBytes; raising its
             // end by one makes it one byte too long.
             d.libraries[0].parts[1] = {1000, 1000 + kMaxPartBytes};
         },
         [](DescriptionOutline& d) { ++d.libraries[0].parts[1].end; }, "part 1 is empty or longer"},
        {"library end",
         [](DescriptionOutline& d) {
             // Only ten bytes long, so it is the end offset that reaches the bound and not the
             // part's length. The gap after part 0, which ends at 1000, is accepted.
             d.libraries[0].parts[1] = {kMaxLibraryBytes - 10, kMaxLibraryBytes};
         },
         [](DescriptionOutline& d) { ++d.libraries[0].parts[1].end; }, "4 GiB"},
        {"plain files",
         [](DescriptionOutline& d) {
             d.plainFiles.resize(kMaxPlainFiles);
             // Every entry is overwritten, the first one included, so all names differ and each
             // file counts one byte.
             for (std::size_t i = 0; i < kMaxPlainFiles; ++i) {
                 d.plainFiles[i] = {std::to_string(i) + ".wav", 1, 1};
             }
         },
         [](DescriptionOutline& d) {
             d.plainFiles.push_back({"extra", 1, 1});
         },
         "plain files"},
        {"plain size", [](DescriptionOutline& d) { d.plainFiles[0].size = kMaxPlainFileBytes; },
         [](DescriptionOutline& d) { ++d.plainFiles[0].size; }, "1 GiB"},
        {"packed size", [](DescriptionOutline& d) { d.plainFiles[0].packedSize = kMaxPlainFileBytes; },
         [](DescriptionOutline& d) { ++d.plainFiles[0].packedSize; }, "1 GiB"},
        {"name bytes", [](DescriptionOutline& d) { d.plainFiles[0].name = std::string(kMaxNameBytes, 'a'); },
         [](DescriptionOutline& d) { d.plainFiles[0].name += 'a'; }, "longer than 200 bytes"},
    };
    for (const auto& c : cases) {
        // A fresh outline for each case, so that one case's changes cannot break a limit in the
        // next.
        DescriptionOutline outline = OneOfEach();
        c.atLimit(outline);
        EXPECT_EQ(DescriptionProblem(outline), "") << c.what;
        c.pastLimit(outline);
        const std::string problem = DescriptionProblem(outline);
        // Looking for the limit's own words shows that this rule refused the outline and not some
        // other one.
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(MiniResRules, LibrariesThatOneKeyWouldFindAreRefusedWithBothNames)
{
    // Both names of a pair give the same key: without its extension and in capitals,
    // "Data/Hum.wzl" and "Data/Hum.data" are both DATA/HUM.
    const std::pair<const char*, const char*> pairs[] = {
        {"Data/Hum.wzl", "Data/Hum.data"},
        {"Data/Hum.wzl", "DATA/HUM.WZL"},
        {"Data/Hum", "Data/hum.wzl"},
    };
    for (const auto& [first, second] : pairs) {
        DescriptionOutline outline;
        outline.libraries.push_back({first, {{0, 1}}, 1});
        // An unrelated library between the two puts the second at index 2, so the clash must be
        // found between entries that are not neighbours.
        outline.libraries.push_back({"Data/Other.wzl", {{0, 1}}, 1});
        outline.libraries.push_back({second, {{0, 1}}, 1});
        const std::string problem = DescriptionProblem(outline);
        // The message quotes both names as they were written, not the key they share, and gives
        // the index of the later one.
        EXPECT_NE(problem.find(std::string("ImageFiles[2] \"") + second + '"'), std::string::npos) << problem;
        EXPECT_NE(problem.find(std::string("library \"") + first + '"'), std::string::npos) << problem;
    }
    // Another folder, or a letter outside ASCII in another case, is another library.
    DescriptionOutline outline;
    outline.libraries.push_back({"Data/Hum.wzl", {{0, 1}}, 1});
    outline.libraries.push_back({"Data2/Hum.wzl", {{0, 1}}, 1});
    // These bytes are a small and a capital a-umlaut in UTF-8. Only ASCII letters are folded, so
    // the keys stay different.
    outline.libraries.push_back({"Data/\xC3\xA4.wzl", {{0, 1}}, 1});
    outline.libraries.push_back({"Data/\xC3\x84.wzl", {{0, 1}}, 1});
    EXPECT_EQ(DescriptionProblem(outline), "");
    // Only a dot after the last slash starts an extension. Cutting at the last dot anywhere would
    // turn "Data.v2/Hum" into "DATA" and make every library of that folder clash.
    EXPECT_EQ(LibraryKey("Data.v2/Hum.Wzl"), "DATA.V2/HUM");
    EXPECT_EQ(LibraryKey("Data.v2/Hum"), "DATA.V2/HUM");
}

TEST(MiniResRules, NamesThatCouldLeaveTheGameFolderOrBreakAnAddressAreRefused)
{
    // The flag says whether the name is accepted. A backslash separates folders as a slash does,
    // so "wav\1.wav" passes while "a\..\b" is refused for its "..".
    const std::pair<const char*, bool> names[] = {
        {"Data/Prguse.wzl", true},
        {"wav\\1.wav", true},
        {"\xE5\x9C\xB0\xE5\x9B\xBE/0.map", true},
        {"", false},
        {"../x", false},
        {"a/../x", false},
        {"a//b", false},
        {"/a", false},
        {"a/", false},
        {"./a", false},
        {"C:a", false},
        {"a\nb", false},
        {"a\x7F.wav", false},
        {"a\\..\\b", false},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(NameProblem(name).empty(), safe) << name;
        // The name stands alone in an otherwise valid outline, so a refusal can only come from the
        // name.
        DescriptionOutline outline;
        outline.plainFiles.push_back({name, 1, 1});
        EXPECT_EQ(DescriptionProblem(outline).empty(), safe) << name;
    }
}

} // namespace
