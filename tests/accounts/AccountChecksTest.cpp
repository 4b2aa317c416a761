/*
 * Pins the input checks of the account forms and the two text helpers, trimming and the Chinese
 * character test. The form tests run tables of inputs through a check and compare its first
 * failure, flattened to one line by Describe, with the expected text. Several inputs break more
 * than one rule, so the tables also fix the order in which the rules are applied.
 */
#include "accounts/AccountChecks.h"

#include <gtest/gtest.h>

namespace {

// "caption|text|focus|icon" of a failure, "" when the input passes.
std::string Describe(const std::optional<TCheckFailure>& failure)
{
    if (!failure) {
        return "";
    }
    // The icon is added only for miError, so a row without "|error" also asserts that the icon is
    // not that one. An empty focus leaves the text ending in "|".
    return (failure->message.caption + QLatin1Char('|') + failure->message.text + QLatin1Char('|') + failure->focus +
            (failure->message.icon == TAccountMessage::miError ? QStringLiteral("|error") : QString()))
        .toStdString();
}

TEST(AccountChecksTest, NewAccountChecksInOrder)
{
    struct TCase
    {
        TNewAccountInput input;
        const char* expected;
    };
    const QString cjk = QString(QChar(0x4E00));
    // Lengths are judged on trimmed text: "  abc  " counts as 3 and fails, while four characters
    // are enough. The two password entries are compared untrimmed, so "abcd" and "abcd " differ.
    const TCase cases[] = {
        {{u"   "_qs, u""_qs, u""_qs}, "提示信息|账号必须输入！|edID"},
        {{u"  abc  "_qs, u"pass"_qs, u"pass"_qs}, "提示信息|账号长度必须大于4位！|edID"},
        {{u"abcd"_qs, u""_qs, u"x"_qs}, "提示信息|密码不可为空！|edPwd"},
        {{u"abcd"_qs, u" abc "_qs, u" abc "_qs}, "提示信息|密码长度必须大于4位！|edPwd"},
        {{u"abcd"_qs, u"abcd"_qs, u"abcd "_qs}, "提示信息|两次密码输入不一致！|edPwd"},
        {{u"ab"_qs + cjk + u"d"_qs, u"abcd"_qs, u"abcd"_qs}, "提示|账号不支持中文.|edID|error"},
        // A short Chinese account fails on its length first.
        {{cjk + cjk, u"abcd"_qs, u"abcd"_qs}, "提示信息|账号长度必须大于4位！|edID"},
        {{u"abcd"_qs, u"abcd"_qs, u"abcd"_qs}, ""},
        {{u"\tuser\r\n"_qs, u" pass"_qs, u" pass"_qs}, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Describe(CheckNewAccount(c.input)), c.expected) << c.input.edID.toStdString();
    }
}

TEST(AccountChecksTest, ChineseCharacterRanges)
{
    // Many of these values sit right at an edge that the second list tests from the other side:
    // 0x4DB5 matches but 0x4DB6 does not, and likewise 0xFAD9 and 0xFADA.
    for (char16_t unit : {0x2E80, 0x2EF3, 0x2F00, 0x2FFB, 0x3007, 0x3105, 0x31BA, 0x31C0, 0x3400, 0x4DB5, 0x4E00,
                          0x9FA5, 0x9FEF, 0xE400, 0xE5E8, 0xE600, 0xE6CF, 0xE815, 0xE86F, 0xF900, 0xFAD9}) {
        EXPECT_TRUE(ContainsChineseCharacter(u"ab"_qs + QChar(unit))) << std::hex << static_cast<int>(unit);
    }
    // Ideographic space, full-width letters, the gaps between ranges and surrogate halves pass.
    for (char16_t unit : {0x3000, 0xFF21, 0xFF41, 0x2E7F, 0x2EF4, 0x3006, 0x3008, 0x4DB6, 0x9FF0, 0xE5E9, 0xE814,
                          0xFADA, 0xD840, 0xDC00}) {
        EXPECT_FALSE(ContainsChineseCharacter(u"ab"_qs + QChar(unit))) << std::hex << static_cast<int>(unit);
    }
    // A character outside the basic plane is two surrogate units: neither matches.
    EXPECT_FALSE(ContainsChineseCharacter(QString::fromUcs4(U"\U00020000")));
}

// QString::trimmed() would not pass here: it keeps the control character \x01 and strips the
// ideographic space U+3000, the reverse of what is expected.
TEST(AccountChecksTest, TrimRemovesControlCharactersAndSpacesOnly)
{
    EXPECT_EQ(TrimText(u"\t\r\n user \x01"_qs), u"user"_qs);
    EXPECT_EQ(TrimText(QChar(0x3000) + u"user"_qs), QChar(0x3000) + u"user"_qs);
    EXPECT_EQ(TrimText(u"   "_qs), QString());
}

TEST(AccountChecksTest, ChangePasswordChecksInOrder)
{
    struct TCase
    {
        TChangePasswordInput input;
        const char* expected;
    };
    // These failures name no field to focus, hence the closing "|". Two blank new passwords are
    // equal and still refused, with the same text as two that differ.
    const TCase cases[] = {
        {{u" "_qs, u""_qs, u""_qs, u""_qs}, "提示|帐号必须输入|"},
        {{u"acct"_qs, u" "_qs, u""_qs, u""_qs}, "提示|旧密码必须输入|"},
        {{u"acct"_qs, u"old"_qs, u"  "_qs, u"  "_qs}, "提示|两次新密码必须输入且必须保持一致|"},
        {{u"acct"_qs, u"old"_qs, u"new"_qs, u"new "_qs}, "提示|两次新密码必须输入且必须保持一致|"},
        // The same password with other surrounding spaces is no change.
        {{u"acct"_qs, u"same"_qs, u" same "_qs, u" same "_qs}, "提示|密码修改时新旧密码不能完全一致|"},
        {{u"acct"_qs, u"old"_qs, u"new"_qs, u"new"_qs}, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Describe(CheckChangePassword(c.input)), c.expected) << c.expected;
    }
}

TEST(AccountChecksTest, GetBackPasswordChecksInOrder)
{
    const TGetBackPasswordInput full{u"acct"_qs, u"1990"_qs, u"q1"_qs, u"a1"_qs, u"q2"_qs, u"a2"_qs, u"pw"_qs};
    EXPECT_EQ(Describe(CheckGetBackPassword(full)), "");
    // Emptying the fields one after another, in check order: each time the earliest empty one reports.
    const std::pair<QString TGetBackPasswordInput::*, const char*> order[] = {
        {&TGetBackPasswordInput::edtID, "提示|帐号不能为空|"},   {&TGetBackPasswordInput::edBtd, "提示|生日不能为空|"},
        {&TGetBackPasswordInput::edQ1, "提示|问题1不能为空|"},   {&TGetBackPasswordInput::edQ2, "提示|问题2不能为空|"},
        {&TGetBackPasswordInput::edA1, "提示|答案1不能为空|"},   {&TGetBackPasswordInput::edA2, "提示|答案2不能为空|"},
        {&TGetBackPasswordInput::edPwd, "提示|新密码不能为空|"},
    };
    // With first = 3, edQ2, edA1, edA2 and edPwd are blank and the text for edQ2 must come out. A
    // check moved out of order would report another field in at least one round.
    for (std::size_t first = 0; first < std::size(order); ++first) {
        TGetBackPasswordInput input = full;
        for (std::size_t i = first; i < std::size(order); ++i) {
            input.*order[i].first = u" "_qs;
        }
        EXPECT_EQ(Describe(CheckGetBackPassword(input)), order[first].second);
    }
}

} // namespace
