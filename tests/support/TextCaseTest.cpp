#include "support/TextCase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <tuple>

namespace {

TEST(TextCaseTest, FoldingAgreesBetweenComparisonAndHash)
{
    const std::tuple<std::string, std::string, bool> table[] = {
        {"abc", "ABC", true},
        {"Key_1", "kEY_1", true},
        {"ärger", "ÄRGER", true},
        {"ÿ", "Ÿ", true},
        {"łódź", "ŁÓDŹ", true},
        {"ключ", "КЛЮЧ", true},
        {"ёж", "ЁЖ", true},
        {"σίσυφος", "ΣΊΣΥΦΟΣ", true},
        {"ｆｕｌｌ", "ＦＵＬＬ", true},
        {"客户端", "客户端", true},
        {"\xFF"
         "a",
         "\xFF"
         "A",
         true}, // not UTF-8: the byte itself must match
        {"\xC3", "\xC3", true},
        {"a", "b", false},
        {"abc", "abcd", false},
        {"客户端", "客户", false},
        {"ß", "SS", false},
        {"\xC3", "\xC4", false},
    };
    for (const auto& [a, b, same] : table) {
        EXPECT_EQ(SameTextFolded(a, b), same) << a << " / " << b;
        EXPECT_EQ(SameTextFolded(b, a), same) << b << " / " << a;
        if (same) {
            EXPECT_EQ(HashFolded(a), HashFolded(b)) << a << " / " << b;
            EXPECT_EQ(FoldCase(a), FoldCase(b));
        }
    }
    EXPECT_EQ(FoldCase("mixed Ärger ключ"), "MIXED ÄRGER КЛЮЧ");
}

TEST(TextCaseTest, FoldingKeepsBytesThatAreNotUtf8)
{
    EXPECT_EQ(FoldCase("a\xE6\xB8"), "A\xE6\xB8");                   // cut off at the end
    EXPECT_EQ(FoldCase("a\xE6\xB8z\xC3\xA4"), "A\xE6\xB8Z\xC3\x84"); // ... and before a letter
    EXPECT_EQ(FoldCase("\xED\xA0\x80\xC0\xAF\xFF"
                       "b"),
              "\xED\xA0\x80\xC0\xAF\xFF"
              "B"); // surrogate, overlong
}

// Runs the checks under every locale of the list that the machine has, and under the "C" one.
template <typename Check>
void UnderLocales(Check check)
{
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    check("C");
    for (const char* name : {"tr_TR.ISO-8859-9", "tr_TR.UTF-8", "de_DE.ISO-8859-1", "C.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr) {
            check(name);
        }
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST(TextCaseTest, SameNameFoldsAsciiLettersOnlyInAnyLocale)
{
    UnderLocales([](const char* locale) {
        const std::tuple<std::string, std::string, bool> table[] = {
            {"", "", true},
            {"Caption", "CAPTION", true},
            {"clBtnFace", "CLBTNFACE", true},
            {"Font.Name", "font.name", true},
            {"Items.Strings_2", "ITEMS.strings_2", true},
            {"ImeMode", "imemode", true}, // a dotless-i locale must not fold "I" elsewhere
            {"a", "b", false},
            {"@", "`", false}, // one bit apart like a letter pair, but not letters
            {"[", "{", false},
            {"^", "~", false},
            {"Caption", "Captions", false},
            {"Caption", "Captio", false},
            {"", "a", false},
            {"\xC4", "\xE4", false},         // Latin-1 "Ä" and "ä": bytes above 0x7F compare exactly
            {"\xDD", "i", false},            // ISO-8859-9 dotted capital I
            {"\xFD", "I", false},            // ISO-8859-9 dotless small i
            {"\xC3\x84", "\xC3\xA4", false}, // UTF-8 "Ä" and "ä"
            {"\xC3\xA4", "\xC3\xA4", true},
            {"名称", "名称", true},
        };
        for (const auto& [a, b, same] : table) {
            EXPECT_EQ(SameName(a, b), same)
                << locale << ": " << testing::PrintToString(a) << " / " << testing::PrintToString(b);
            EXPECT_EQ(SameName(b, a), same) << locale;
        }
    });
}

} // namespace
