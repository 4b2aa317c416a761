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
