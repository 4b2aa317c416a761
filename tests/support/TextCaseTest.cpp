#include "support/TextCase.h"

#include <gtest/gtest.h>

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

} // namespace
