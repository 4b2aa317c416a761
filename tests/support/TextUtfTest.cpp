#include "support/TextUtf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
        {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // overlong four-byte form
        {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},           // the last encoded surrogate
        {"\xC1\xBF\xF5\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // lead bytes no sequence has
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

TEST(TextUtfTest, ReadUtf8TellsWhereReadingGoesOn)
{
    struct Case
    {
        std::string_view text;
        char32_t codePoint;
        size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\x7F", 0x7F, 1, true},
        {"\xC2\x80", 0x80, 2, true},
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xE0\xA0\x80", 0x800, 3, true},
        {"\xED\x9F\xBF", 0xD7FF, 3, true}, // just below the surrogates
        {"\xEE\x80\x80", 0xE000, 3, true}, // just above them
        {"\xF0\x90\x80\x80", 0x10000, 4, true},
        {"\xF4\x8F\xBF\xBFz", 0x10FFFF, 4, true},
        {"\x80", 0, 1, false},             // a stray continuation byte
        {"\xBF\xBF", 0, 1, false},         //
        {"\xC0\x80", 0, 1, false},         // overlong two-byte forms: no lead byte fits
        {"\xC1\xBF", 0, 1, false},         //
        {"\xE0\x9F\xBF", 0, 1, false},     // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, 1, false}, // overlong four-byte form
        {"\xED\xA0\x80", 0, 1, false},     // the first encoded surrogate
        {"\xED\xBF\xBF", 0, 1, false},     // the last one
        {"\xF4\x90\x80\x80", 0, 1, false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 1, false}, // no sequence starts with F5 to FF
        {"\xFF", 0, 1, false},             //
        {"\xE6\xB8", 0, 2, false},         // cut off at the end
        {"\xE6\xB8z", 0, 2, false},        // cut off before another character
        {"\xF0\x9F\x98", 0, 3, false},     //
        {"\xF0\x9F\x98\xE6", 0, 3, false}, // ... before another sequence
        {"\xC3\xC3\xA4", 0, 1, false},     //
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = ReadUtf8(c.text, 0);
        EXPECT_EQ(sequence.valid, c.valid) << testing::PrintToString(c.text);
        EXPECT_EQ(sequence.length, c.length) << testing::PrintToString(c.text);
        if (c.valid) {
            EXPECT_EQ(sequence.codePoint, c.codePoint) << testing::PrintToString(c.text);
        }
    }
    // Reading starts where it is told.
    const Utf8Sequence second = ReadUtf8("a\xE6\xB8\xB8", 1);
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(second.codePoint, U'\u6E38');
    EXPECT_EQ(second.length, 3u);
}

TEST(TextUtfTest, AppendUtf8WritesTheShortestForm)
{
    const std::pair<char32_t, std::string_view> cases[] = {
        {0, std::string_view("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [codePoint, utf8] : cases) {
        std::string out = "x";
        AppendUtf8(out, codePoint);
        std::string expected = "x";
        expected += utf8;
        EXPECT_EQ(out, expected) << static_cast<std::uint32_t>(codePoint);
        const Utf8Sequence back = ReadUtf8(utf8, 0);
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.codePoint, codePoint);
        EXPECT_EQ(back.length, utf8.size());
    }
}
