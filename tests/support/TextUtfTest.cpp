#include "support/TextUtf.h"

#include <gtest/gtest.h>

TEST(TextUtfTest, ValidTextRoundTrips)
{
    const std::pair<std::string_view, std::u16string_view> cases[] = {
        {"", u""},
        {"plain ASCII", u"plain ASCII"},
        {"\xC2\xA9 \xDF\xBF", u"\u00A9 \u07FF"},
        {"游戏登陆器", u"游戏登陆器"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},     // U+1F600, a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},     // U+10FFFF, the last code point
        {"a\xF0\x90\x80\x80z", u"a\xD800\xDC00z"}, // U+10000, the first one
        {std::string_view("nul\0inside", 10), std::u16string_view(u"nul\0inside", 10)},
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << utf8;
    }
}

TEST(TextUtfTest, InvalidUtf8BecomesReplacementCharacters)
{
    const std::pair<std::string_view, std::u16string_view> cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                                     // a byte no sequence starts with
        {"\x80", u"\uFFFD"},                               // a stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong "/"
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE6\xB8", u"\uFFFD"},                           // cut off at the end
        {"\xE6\xB8z", u"\uFFFDz"},                         // cut off before another character
        {"\xF0\x9F\x98", u"\uFFFD"},                       //
        {"\xF0\x9F\x98\xE6\xB8\xB8", u"\uFFFD\u6E38"},
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    }
}

TEST(TextUtfTest, UnpairedSurrogatesBecomeReplacementCharacters)
{
    const std::pair<std::u16string_view, std::string_view> cases[] = {
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"\xDC00"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // a pair in the wrong order
        {u"a\xD83D"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& [utf16, utf8] : cases) {
        EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    }
}
