#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, ChineseTextRoundTripsThroughGbk)
{
    const std::string utf8 = "游戏登陆器 Vrenn 演示服";
    const std::string ansi = platform::Utf8ToAnsi(utf8);
    // Two bytes per Chinese character in GBK: 8 characters and 7 ASCII bytes.
    EXPECT_EQ(ansi.size(), 8u * 2 + 7);
    EXPECT_EQ(ansi.substr(0, 2), "\xD3\xCE"); // 游
    EXPECT_EQ(platform::AnsiToUtf8(ansi), utf8);
}

TEST(AnsiCodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    // An emoji and a Hangul syllable have no GBK form; the text around them survives.
    EXPECT_EQ(platform::Utf8ToAnsi("a\xF0\x9F\x98\x80"
                                   "b\xEA\xB0\x80"
                                   "c"),
              "a?b?c");
}

TEST(AnsiCodePage, BrokenUtf8BesideAsciiBecomesOneQuestionMarkEach)
{
    struct Case
    {
        const char* utf8;
        const char* ansi;
    };
    const Case cases[] = {
        {"\xE6\xB8\xB8"
         "a"
         "\xE6\x88\x8F",
         "\xD3\xCE"
         "a"
         "\xCF\xB7"}, // 游a戏
        {"a\xE6\xB8"
         "b",
         "a?b"},               // a character cut short by ASCII
        {"ok\xE6\xB8", "ok?"}, // cut short by the end
        {"\x80\x80x", "??x"},  // stray continuation bytes
        {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8"
         "1\xFF",
         "\xB7\xFE\xCE\xF1\xC6\xF7"
         "1?"}, // 服务器1, then a byte never in UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    }
}

TEST(AnsiCodePage, InvalidBytesBecomeReplacementCharacters)
{
    // 0xFF is never valid in GBK; a lead byte cut off at the end is not either.
    EXPECT_EQ(platform::AnsiToUtf8("x\xFFy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(platform::AnsiToUtf8("ok\xD3"), "ok\xEF\xBF\xBD");
}

TEST(AnsiCodePage, EmptyTextStaysEmpty)
{
    EXPECT_EQ(platform::Utf8ToAnsi(""), "");
    EXPECT_EQ(platform::AnsiToUtf8(""), "");
}

} // namespace
