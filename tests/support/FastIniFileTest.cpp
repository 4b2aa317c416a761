/*
 * Checks TFastIniFile from end to end: tests write raw bytes, read and change keys through the
 * class, and compare the bytes it saves. The file is loaded by the first access and not by the
 * constructor, and changes stay in memory until UpdateFile or the destructor saves them. That is
 * why many tests put the object in a block of its own and read the file only after the block.
 * Small files are searched line by line and large ones through a key index, and both must answer
 * alike. The last test covers TIniItems, a growing list of lines.
 */
#include "support/FastIniFile.h"

#include "common/TestPaths.h"
#include "platform/AnsiCodePage.h"
#include "support/IniItems.h"
#include "support/ListError.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// "k0", "k1", ...: built by appending, since GCC 12 warns (-Wrestrict) about "k" + std::to_string(i).
std::string Key(size_t i)
{
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

// Each test runs on its own fixture object, so file names can repeat between tests without
// meeting.
class FastIniFileTest : public ::testing::Test
{
protected:
    std::string PathOf(const std::string& name) const { return (dir_.Path() / name).string(); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        // The unnamed stream is closed at the end of this statement, so the file is complete when
        // the path is returned. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::string& path)
    {
        // Binary mode, so that the tests see the real line ends.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Names in the folder other than the given file: leftovers of a save.
    std::vector<std::string> Others(const std::string& keep) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            if (entry.path().filename() != keep) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Outlives the objects a test body creates, so a destructor that saves still finds the folder.
    testpaths::TempDir dir_;
};

TEST_F(FastIniFileTest, WritingOneKeyKeepsEveryOtherLineAndEndsLinesWithCrLf)
{
    // Mixes every line end the loader has to know: LF, CRLF, a lone CR after "a = 1" and none at
    // all after the last line.
    const std::string path = Write("a.ini", "; comment\n"
                                            "[s]\n"
                                            "noequals\n"
                                            "\n"
                                            "  a = 1 \r"
                                            "; tail comment\r\n"
                                            "[u]\n"
                                            "  x =  y  \n"
                                            "[t]\n"
                                            "b=2");
    {
        TFastIniFile ini(path);
        // This read makes the class parse section s, which is why its key line is rendered anew on
        // saving while section u keeps its spaces.
        EXPECT_EQ(ini.ReadString("s", "a", "?"), "1");
        ini.WriteString("s", "c", "3");
        EXPECT_TRUE(ini.Modified());
    }
    // The searched section renders its key lines as name=value; the new key goes after the last line
    // that is neither a comment nor blank; the section never searched keeps its line as it was.
    EXPECT_EQ(Read(path), "; comment\r\n"
                          "[s]\r\n"
                          "noequals\r\n"
                          "\r\n"
                          "a=1\r\n"
                          "c=3\r\n"
                          "; tail comment\r\n"
                          "[u]\r\n"
                          "  x =  y  \r\n"
                          "[t]\r\n"
                          "b=2\r\n");

    TFastIniFile again(path);
    EXPECT_EQ(again.ReadString("u", "x", "?"), "y");
    EXPECT_EQ(again.ReadString("s", "noequals", "none"), "none");
    EXPECT_FALSE(again.ValueExists("s", "noequals"));
}

TEST_F(FastIniFileTest, SectionNamesAreTakenAsTheyStandBetweenTheBrackets)
{
    TFastIniFile ini(Write("a.ini", "[ spaced ]\nk=v\n[]\nk=empty\n"));
    EXPECT_EQ(ini.ReadString(" spaced ", "k", "?"), "v");
    EXPECT_EQ(ini.ReadString("spaced", "k", "?"), "?");
    EXPECT_EQ(ini.ReadString("", "k", "?"), "empty");
    // Key names are trimmed on both sides, in the file and in the call.
    EXPECT_EQ(ini.ReadString(" spaced ", "  k ", "?"), "v");
}

TEST_F(FastIniFileTest, QuotesAroundAValueAreStripped)
{
    // Quotes go only as a matching pair around the whole value. A single quote mark is not a pair
    // with itself, mixed kinds do not match, and spaces inside the quotes are kept.
    const std::pair<std::string, std::string> table[] = {
        {"'abc'", "abc"}, {"\"abc\"", "abc"}, {"\"", "\""},
        {"'", "'"},       {"\"abc", "\"abc"}, {"'abc\"", "'abc\""},
        {"''", ""},       {"a'b'", "a'b'"},   {"' x ; y '", " x ; y "},
    };
    std::string text = "[q]\n";
    for (size_t i = 0; i < std::size(table); ++i) {
        text += Key(i) + "=" + table[i].first + "\n";
    }
    TFastIniFile ini(Write("q.ini", text));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(ini.ReadString("q", Key(i), "?"), table[i].second) << table[i].first;
    }
    // Takes effect on a file that is already loaded: the quotes are still held in memory and are
    // removed only when a value is read.
    ini.SetStripQuotes(false);
    EXPECT_EQ(ini.ReadString("q", "k0", "?"), "'abc'");
}

TEST_F(FastIniFileTest, NewSectionGetsOneBlankLineBeforeIt)
{
    // The blank line is added if the text does not end with one, is not doubled if it does, and is
    // left out when nothing stands before the section.
    const std::pair<std::string, std::string> table[] = {
        {"[a]\nk=v", "[a]\r\nk=v\r\n\r\n[b]\r\nx=1\r\n"},
        {"[a]\nk=v\n\n", "[a]\r\nk=v\r\n\r\n[b]\r\nx=1\r\n"},
        {"", "[b]\r\nx=1\r\n"},
    };
    for (const auto& [before, after] : table) {
        const std::string path = Write("n.ini", before);
        {
            TFastIniFile ini(path);
            ini.WriteString("b", "x", "1");
        }
        EXPECT_EQ(Read(path), after);
    }
    // A file that does not exist yet is created by the first change.
    const std::string created = PathOf("new.ini");
    TFastIniFile ini(created);
    // Reading from a missing file is no error and gives the default.
    EXPECT_EQ(ini.ReadString("b", "x", "none"), "none");
    ini.WriteString("b", "x", "1");
    // Saves while the object is still alive, so the content can be compared without a block.
    ini.UpdateFile();
    EXPECT_EQ(Read(created), "[b]\r\nx=1\r\n");
}

TEST_F(FastIniFileTest, UnchangedValuesDoNotRewriteTheFile)
{
    const std::string original = "[s]\nk = v\n";
    const std::string path = Write("same.ini", original);
    // The time is set a day back, so that a rewrite shows even where file times are coarse.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, old);
    {
        TFastIniFile ini(path);
        ini.WriteString("s", "k", "v");
        // Names match without regard to case, so this is the same key with the same value and must
        // not count as a change.
        ini.WriteString("S", "K", "v");
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(fs::last_write_time(path), old);
    EXPECT_EQ(Read(path), original);
}

TEST_F(FastIniFileTest, EmptyValueToAMissingKeyIsSavedOnlyWithAnotherChange)
{
    const std::string original = "[s]\nk=v\n";
    const std::string path = Write("e.ini", original);
    {
        TFastIniFile ini(path);
        // The key is added in memory, where it can be found, but the file is not marked as
        // modified.
        ini.WriteString("s", "blank", "");
        EXPECT_FALSE(ini.Modified());
        EXPECT_TRUE(ini.ValueExists("s", "blank"));
        ini.WriteString("fresh", "blank", ""); // a new section too, still no change worth saving
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(Read(path), original);
    {
        TFastIniFile ini(path);
        // The blank key is added first, yet it comes after k in the file, because new keys go to
        // the end of their section. The change to k is what gets both lines saved.
        ini.WriteString("s", "blank", "");
        ini.WriteString("s", "k", "w");
    }
    EXPECT_EQ(Read(path), "[s]\r\nk=w\r\nblank=\r\n");
}

TEST_F(FastIniFileTest, NamesMatchWithoutRegardToCase)
{
    const std::string path = Write("c.ini", "\xEF\xBB\xBF[Ärger]\nКлюч=1\n[客户端]\nName=x\n");
    // The mark decides how the file is read, while the encoding given here decides how it is
    // written.
    TFastIniFile ini(path, teUtf8);
    // Umlauts and Cyrillic letters fold too, so comparing only ASCII letters without case would
    // not be enough.
    EXPECT_EQ(ini.ReadString("ärger", "ключ", "?"), "1");
    EXPECT_EQ(ini.ReadString("ÄRGER", "КЛЮЧ", "?"), "1");
    EXPECT_EQ(ini.ReadString("客户端", "NAME", "?"), "x");
    ini.WriteString("客户端", "KEY", "upper");
    EXPECT_EQ(ini.ReadString("客户端", "key", "?"), "upper");
    ini.WriteString("客户端", "key", "lower"); // the same key: no second line
    ini.UpdateFile();
    // The line keeps the spelling that created the key, and a later write in another case changes
    // only the value.
    EXPECT_EQ(Read(path).find("key="), std::string::npos);
    EXPECT_NE(Read(path).find("KEY=lower"), std::string::npos);
}

TEST_F(FastIniFileTest, DuplicateSectionsResolveToTheLastAndDuplicateKeysToTheFirst)
{
    // "[s]" and "[S]" are the same name, and the later one hides the earlier completely: "only" is
    // not found although it stands in the file. Within the section the first k wins, so the answer
    // is 2.
    const std::string path = Write("d.ini", "[s]\nk=1\nonly=first\n[S]\nk=2\nk=3\n");
    {
        TFastIniFile ini(path);
        EXPECT_FALSE(ini.UsesKeyIndex());
        EXPECT_EQ(ini.ReadString("s", "k", "?"), "2");
        EXPECT_EQ(ini.ReadString("s", "only", "?"), "?");
        // A new key goes into the section that reads resolve to. If it went into the first one, it
        // could not be read back.
        ini.WriteString("s", "j", "4");
    }
    EXPECT_EQ(Read(path), "[s]\r\nk=1\r\nonly=first\r\n[S]\r\nk=2\r\nk=3\r\nj=4\r\n");
}

TEST_F(FastIniFileTest, IntegersAndBooleans)
{
    // Decimal text outside the int range gives the default, but hexadecimal text may use all 32
    // bits, so 0xFFFFFFFF wraps to -1 and only a ninth digit is too much. Trailing letters spoil
    // the whole number instead of ending it. A boolean is false only for a number equal to zero;
    // text that is no number gives the default, here true.
    const std::tuple<std::string, int, bool> table[] = {
        // text, ReadInteger(default 7), ReadBool(default true)
        {"10", 10, true},
        {"-5", -5, true},
        {"+7", 7, true},
        {"0", 0, false},
        {"0x1F", 31, true},
        {"0XfF", 255, true},
        {"0xFFFFFFFF", -1, true},
        {"0x100000000", 7, true},
        {"0x", 7, true},
        {"0xG", 7, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483648, true},
        {"2147483648", 7, true},
        {"99999999999999999999", 7, true},
        {"12abc", 7, true},
        {"abc", 7, true},
        {"", 7, true},
        {"-", 7, true},
        {"2", 2, true},
    };
    std::string text = "[n]\n";
    for (size_t i = 0; i < std::size(table); ++i) {
        text += Key(i) + "=" + std::get<0>(table[i]) + "\n";
    }
    TFastIniFile ini(Write("n.ini", text));
    for (size_t i = 0; i < std::size(table); ++i) {
        const std::string key = Key(i);
        EXPECT_EQ(ini.ReadInteger("n", key, 7), std::get<1>(table[i])) << std::get<0>(table[i]);
        EXPECT_EQ(ini.ReadBool("n", key, true), std::get<2>(table[i])) << std::get<0>(table[i]);
    }
    EXPECT_FALSE(ini.ReadBool("n", "missing", false));
    ini.WriteInteger("n", "i", -42);
    ini.WriteBool("n", "t", true);
    ini.WriteBool("n", "f", false);
    // Booleans are stored as 1 and 0, so ReadBool and ReadInteger both understand them.
    EXPECT_EQ(ini.ReadString("n", "i", ""), "-42");
    EXPECT_EQ(ini.ReadString("n", "t", ""), "1");
    EXPECT_EQ(ini.ReadString("n", "f", ""), "0");
}

TEST_F(FastIniFileTest, KeysAndValuesThatWouldBreakTheLineStructure)
{
    const std::string path = PathOf("v.ini");
    {
        TFastIniFile ini(path);
        // Each line break character in a value becomes one space, so CR LF leaves two. The text
        // stays on its line and cannot open a section.
        ini.WriteString("s", "name", "one\r\n[evil]\nx=1");
        // Names are refused instead of altered: a key may not contain "=" or a line break or be
        // blank, and a section name may not contain a line break. The comparison at the end shows
        // that the refused calls leave no line behind.
        EXPECT_THROW(ini.WriteString("s", "a=b", "v"), std::invalid_argument);
        EXPECT_THROW(ini.WriteString("s", "  ", "v"), std::invalid_argument);
        EXPECT_THROW(ini.WriteString("s", "a\nb", "v"), std::invalid_argument);
        EXPECT_THROW(ini.WriteString("s\n[t]", "a", "v"), std::invalid_argument);
        ini.WriteString("s", " spaced ", "1");
        ini.WriteString("s", "spaced", "2"); // the same key as above
    }
    TFastIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "name", "?"), "one  [evil] x=1");
    EXPECT_FALSE(ini.SectionExists("evil"));
    EXPECT_EQ(ini.ReadString("s", "spaced", "?"), "2");
    EXPECT_EQ(Read(path), "[s]\r\nname=one  [evil] x=1\r\nspaced=2\r\n");
}

// Key lines that only stayed keys through the spaces or control characters around them: once parsed and
// written back, they must not turn into a section header or a comment and carry the keys after them away.
TEST_F(FastIniFileTest, WrittenKeyLinesStayKeys)
{
    // The first two lines split at "=" into a key starting with "[" and the value "b]". The third
    // gives a key starting with ";" and the value "b".
    for (const std::string& line : {"  [a=b]"s, "[a=b]\a"s, "\t;a=b"s}) {
        SCOPED_TRACE(line);
        const std::string path = Write("k.ini", "[s]\r\n" + line + "\r\n");
        std::string name;
        {
            TFastIniFile ini(path);
            ini.WriteString("s", "new", "1");
            // Index 1 is the line after "[s]". The name is taken from the parsed line and not
            // spelled out, so the check holds in whatever form the class keeps it.
            name = ini.Lines()[1].text;
        }
        TFastIniFile again(path);
        EXPECT_EQ(again.ReadString("s", "new", "?"), "1");
        EXPECT_EQ(again.ReadString("s", name, "?"), line.find(';') == std::string::npos ? "b]" : "b");
        // A second section would mean that the written line was read as a header.
        EXPECT_EQ(again.Statistics().section, 1);
    }
}

// A model of what a large file holds, built while the file is generated.
struct BigFile
{
    std::string text;
    std::map<std::pair<int, std::string>, std::string> values; // (section, lower-case key) -> value
    int sections = 0;
};

BigFile MakeBigFile(int sections, int keysPerSection)
{
    BigFile big;
    big.sections = sections;
    // A fixed seed gives the same file on every run.
    std::mt19937 random(99);
    for (int s = 0; s < sections; ++s) {
        big.text += "[Section" + std::to_string(s) + "]\n; keys of section " + std::to_string(s) + "\n";
        for (int k = 0; k < keysPerSection; ++k) {
            const std::string key = "key" + std::to_string(k);
            const std::string value = std::to_string(random());
            // Some lines with spaces and upper-case names, some duplicates (the first wins).
            if (k % 7 == 0) {
                big.text += "  KEY" + std::to_string(k) + " = " + value + "  \n";
            } else {
                big.text += key + "=" + value + "\n";
            }
            // Stores the lower-case name even where the line has it in capitals. The duplicate
            // line below is left out of the model, as the first one wins.
            big.values.emplace(std::make_pair(s, key), value);
            if (k % 50 == 0) {
                big.text += key + "=duplicate\n";
            }
        }
        big.text += "\n";
    }
    return big;
}

void ExpectModel(TFastIniFile& ini, const BigFile& big)
{
    for (const auto& [where, value] : big.values) {
        // Section names are asked for in lower case although the file writes them with a capital.
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_EQ(ini.ReadString("section" + std::to_string(where.first), where.second, "?"), value)
            << where.first << " " << where.second;
    }
    EXPECT_EQ(ini.ReadString("Section0", "nokey", "?"), "?");
    EXPECT_EQ(ini.ReadString("NoSection", "key1", "?"), "?");
}

TEST_F(FastIniFileTest, LargeFilesUseAKeyIndexWithTheSameAnswers)
{
    // Each section has 615 lines: a header, a comment, 600 keys, 12 duplicates and a blank line.
    // That makes 12300 lines in the file, against 378 in the small one below.
    BigFile big = MakeBigFile(20, 600);
    const std::string path = Write("big.ini", big.text);
    {
        TFastIniFile ini(path);
        EXPECT_TRUE(ini.UsesKeyIndex());
        EXPECT_EQ(ini.Statistics().section, 20);
        ExpectModel(ini, big);

        // New keys shift every line after them: the later sections' indexes must follow.
        for (int s = 0; s < big.sections; s += 3) {
            ini.WriteString("Section" + std::to_string(s), "added", "new" + std::to_string(s));
            big.values[{s, "added"}] = "new" + std::to_string(s);
            // key5 exists already, so this replaces a value in place, whereas the write before it
            // inserts a line.
            ini.WriteString("Section" + std::to_string(s), "KEY5", "changed");
            big.values[{s, "key5"}] = "changed";
        }
        ini.WriteString("Extra", "k", "v");
        big.values[{-1, "k"}] = "v";
        EXPECT_EQ(ini.ReadString("extra", "k", "?"), "v");
        // Section -1 stands for "Extra" and has to go before the model is checked, since
        // ExpectModel would look for a section called "section-1".
        big.values.erase({-1, "k"});
        ExpectModel(ini, big);
    }
    TFastIniFile reloaded(path);
    // The block above has saved the file, so this compares what reached the disk and not what was
    // in memory.
    ExpectModel(reloaded, big);
    EXPECT_EQ(reloaded.ReadString("Extra", "K", "?"), "v");

    // The same content in a small file (walked, not indexed) answers alike.
    BigFile small = MakeBigFile(3, 120);
    TFastIniFile walked(Write("small.ini", small.text));
    EXPECT_FALSE(walked.UsesKeyIndex());
    ExpectModel(walked, small);
}

TEST_F(FastIniFileTest, ByteOrderMarksRoundTrip)
{
    // "[客户端]" / "名字=😀 ü" in each encoding with its mark.
    const std::string utf8Text = "[客户端]\r\n名字=😀 ü\r\n";
    const std::u16string utf16Text = u"[客户端]\r\n名字=😀 ü\r\n";
    // Writes the mark and then each 16-bit unit in the wanted byte order: the unit 5BA2 becomes 5B
    // A2 in big-endian and A2 5B otherwise. The emoji is a surrogate pair and passes through as
    // two units.
    const auto utf16 = [&](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : utf16Text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    const std::tuple<TTextEncoding, std::string> table[] = {
        {teUtf8, "\xEF\xBB\xBF" + utf8Text},
        {teUtf16LE, utf16(false)},
        {teUtf16BE, utf16(true)},
    };
    for (const auto& [encoding, bytes] : table) {
        const std::string path = Write("bom.ini", bytes);
        {
            TFastIniFile ini(path, encoding);
            EXPECT_EQ(ini.ReadString("客户端", "名字", "?"), "😀 ü") << encoding;
            // The value is changed and then put back, so the expected file is the original one
            // although its line has been written to.
            ini.WriteString("客户端", "名字", "x");
            ini.WriteString("客户端", "名字", "😀 ü");
        }
        EXPECT_EQ(Read(path), bytes) << encoding;
    }
    // Read as UTF-8 (by its mark), written in the ANSI code page without a mark.
    const std::string path = Write("bom.ini", "\xEF\xBB\xBF[客户端]\r\n名字=中文\r\n");
    {
        TFastIniFile ini(path);
        ini.WriteString("客户端", "k", "1");
    }
    EXPECT_EQ(Read(path), platform::Utf8ToAnsi("[客户端]\r\n名字=中文\r\nk=1\r\n"));
}

TEST_F(FastIniFileTest, AnsiFileKeepsUntouchedLinesByteForByte)
{
    // GBK: "客户端" is BF CD BB A7 B6 CB. Lines with bytes that are not GBK, a NUL and a control byte
    // must come back exactly as they were.
    const std::string section = "[\xBF\xCD\xBB\xA7\xB6\xCB]";
    // The string suffix on the line with the NUL is needed, because a plain literal would be cut
    // off there.
    const std::string lines[] = {
        "; \xD7\xA2\xCA\xCD",        // a GBK comment
        section,                     //
        "\xC3\xFB=\xD6\xD0\xCE\xC4", // a GBK key line
        "junk\x80\xFF\x81",          // not GBK
        "half=\x81",                 // a lead byte without its trail
        "nul\0byte"s,                //
        "c\x01tl=1",                 //
    };
    std::string original;
    for (const std::string& line : lines) {
        original += line + "\r\n";
    }
    const std::string path = Write("gbk.ini", original);
    {
        TFastIniFile ini(path);
        // Section, key and value are stored as GBK and asked for in UTF-8, so they have to be
        // converted for the search while the original bytes are kept for saving.
        EXPECT_EQ(ini.ReadString("客户端", "名", "?"), "中文");
        ini.WriteString("客户端", "新", "值");
    }
    // Everything kept, even the lines the key search parsed; the new line (新=值) follows the last
    // line of the section.
    EXPECT_EQ(Read(path), original + "\xD0\xC2=\xD6\xB5\r\n");

    // A section that was never searched keeps even its bad bytes.
    const std::string other = "[a]\r\nbad=\x81\x20x\r\n[b]\r\nk=v\r\n";
    // 81 is a lead byte that cannot be followed by a space, so this line would be damaged by
    // converting it and back.
    const std::string otherPath = Write("gbk2.ini", other);
    {
        TFastIniFile ini(otherPath);
        ini.WriteString("b", "k", "w");
    }
    EXPECT_EQ(Read(otherPath), "[a]\r\nbad=\x81\x20x\r\n[b]\r\nk=w\r\n");
}

TEST_F(FastIniFileTest, FailedSaveLeavesTheOldFileIntact)
{
    const std::string original = "[s]\r\nk=old\r\n";
    const std::string path = Write("keep.ini", original);

    // The write itself fails halfway (as on a full disk): a file size limit below the new contents.
    {
        TFastIniFile ini(path);
        // Far larger than the 4096-byte limit set below, so the save cannot fit.
        ini.WriteString("s", "k", std::string(200000, 'n'));
        rlimit saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default the signal sent on crossing the limit ends the process. Ignored, it lets the
        // write fail with an error that the class can report, so this has to come before the save.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, since a lowered hard limit could not be raised again
        // without privileges.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "the save should fail";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // The limit holds for the whole process, so it is lifted before any later write, including
        // the one in the destructor.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        // The change is still pending after the failure. The destructor therefore saves again at
        // the end of the block, and the new value is found below.
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(Read(path), original);
        EXPECT_TRUE(Others("keep.ini").empty());
    }
    EXPECT_EQ(TFastIniFile(path).ReadString("s", "k", ""), std::string(200000, 'n'));

    // The rename fails (the target became a folder): the folder stays, no temporary file is left, and
    // the destructor only logs.
    const std::string folderPath = Write("moved.ini", original);
    {
        TFastIniFile ini(folderPath);
        ini.WriteString("s", "k", "new");
        fs::remove(folderPath);
        fs::create_directory(folderPath);
        // A file inside makes sure that the folder is not empty, so a rename cannot replace it.
        Write("moved.ini/inside", "x");
        EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    }
    EXPECT_TRUE(fs::is_directory(folderPath));
    EXPECT_EQ(Read(folderPath + "/inside"), "x");
    for (const std::string& name : Others("")) {
        EXPECT_TRUE(name == "keep.ini" || name == "moved.ini") << name;
    }
}

TEST_F(FastIniFileTest, LoadErrorsNameTheFile)
{
    const std::string folder = PathOf("folder.ini");
    fs::create_directory(folder);
    // The constructor succeeds even for a folder; the error comes with the first read, which loads
    // the file.
    TFastIniFile ini(folder);
    try {
        ini.ReadString("s", "k", "");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(folder), std::string::npos);
    }
}

TEST_F(FastIniFileTest, OddFilesNeverCrash)
{
    std::mt19937 random(1);
    std::string junk(4096, '\0');
    for (char& c : junk) {
        c = static_cast<char>(random());
    }
    // Covers unfinished headers, bare separators, NUL bytes, mixed line ends, a UTF-16 file ending
    // in half a unit, a cut UTF-8 sequence, very long lines and random bytes.
    const std::string table[] = {
        "",
        "[",
        "]",
        "=",
        "[]",
        "[[]]",
        "[=]\n=\n==\n",
        "\0\0\0"s,
        "a\rb\r\rc\n\r",
        "[s\n=x\n[s]]\n",
        "\xFF\xFE",
        "\xFF\xFE\x41",
        "\xFE\xFF\xD8\x00\x00\x41",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[s]\nk=\xC3",
        std::string(3 << 20, 'x'),
        "[s]\n" + std::string(1 << 20, '=') + "\n",
        junk,
    };
    for (const std::string& content : table) {
        const std::string path = Write("odd.ini", content);
        {
            TFastIniFile ini(path);
            // The lookups come before the write, so they meet the content as it was loaded.
            ini.ReadString("s", "k", "");
            ini.ReadString("", "", "");
            ini.ReadInteger("[", "=", 0);
            ini.ValueExists("s]", "");
            ini.WriteString("s", "written", "value");
        }
        TFastIniFile again(path);
        // Whatever the content was, a value written to it must be found after saving and loading
        // again. The message shows only the first 20 bytes, because some contents run to
        // megabytes.
        EXPECT_EQ(again.ReadString("s", "written", "?"), "value") << content.substr(0, 20);
    }
}

TEST(IniItemsTest, GrowthAndIndexErrors)
{
    // The step does not simply rise with the size: 256 grows by 128, 257 by 512 and 1025 by 256.
    const std::pair<int, int> table[] = {{0, 128}, {128, 256}, {256, 384}, {257, 769}, {1024, 1536}, {1025, 1281}};
    for (const auto& [from, to] : table) {
        EXPECT_EQ(from + TIniItems::GrowDelta(from), to) << from;
    }
    TIniItems items;
    // One item more than the first step holds, so the list grows from 0 to 128 and then to 256.
    for (int i = 0; i < 129; ++i) {
        items.Add(TIniItem{});
    }
    EXPECT_EQ(items.Capacity(), 256);
    // 129 is the count and lies just past the last item. It must be refused even though the
    // capacity of 256 has room for it.
    for (const int bad : {-1, 129}) {
        try {
            items[bad];
            ADD_FAILURE() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    // Leaves a gap after the 129 items, so inserting there is refused as well.
    EXPECT_THROW(items.Insert(130, TIniItem{}), EListError);

    // Loading reserves in one step exactly what adding line by line would have grown to.
    for (const int count : {1, 128, 129, 900, 5000}) {
        TIniItems added;
        for (int i = 0; i < count; ++i) {
            added.Add(TIniItem{});
        }
        TIniItems reserved;
        // For 129 items both lists end at 256. Reserving just the count would give a different
        // capacity and so other growth steps afterwards.
        reserved.Reserve(count);
        EXPECT_EQ(reserved.Capacity(), added.Capacity()) << count;
    }
}

} // namespace
