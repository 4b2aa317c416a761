/*
 * Checks the fields of the account forms and returns the first failure, or nullopt when all of
 * them pass. TrimText decides what counts as empty or too short, but the trimmed text is not
 * handed back, so the caller still holds the input as typed. The order of the tests decides which
 * message the user sees when several fields are wrong.
 */
#include "accounts/AccountChecks.h"

#include <array>
#include <utility>

namespace {

TCheckFailure Failure(const QString& caption, const QString& text, const QString& focus = {},
                      TAccountMessage::TIcon icon = TAccountMessage::miNone)
{
    return {{caption, text, icon}, focus};
}

const QString kCaptionInfo = QStringLiteral("提示信息");
const QString kCaption = QStringLiteral("提示");

} // namespace

QString TrimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20) {
        ++first;
    }
    // Stopping at first keeps the range valid for text that is all blanks, which comes out empty.
    while (last > first && text[last - 1].unicode() <= 0x20) {
        --last;
    }
    return text.mid(first, last - first);
}

bool ContainsChineseCharacter(const QString& text)
{
    // Both ends of a range belong to it, so the 0x3007 pair covers a single character. Full-width
    // letters such as U+FF21 lie in none of them.
    static constexpr std::array<std::pair<char16_t, char16_t>, 14> kRanges{{
        {0x2E80, 0x2EF3},
        {0x2F00, 0x2FD5},
        {0x2FF0, 0x2FFB},
        {0x3007, 0x3007},
        {0x3105, 0x312F},
        {0x31A0, 0x31BA},
        {0x31C0, 0x31E3},
        {0x3400, 0x4DB5},
        {0x4E00, 0x9FA5},
        {0x9FA6, 0x9FEF},
        {0xE400, 0xE5E8},
        {0xE600, 0xE6CF},
        {0xE815, 0xE86F},
        {0xF900, 0xFAD9},
    }};
    for (const QChar c : text) {
        for (const auto& [low, high] : kRanges) {
            if (c.unicode() >= low && c.unicode() <= high) {
                return true;
            }
        }
    }
    return false;
}

std::optional<TCheckFailure> CheckNewAccount(const TNewAccountInput& input)
{
    const QString id = TrimText(input.edID);
    const QString password = TrimText(input.edPwd);
    if (id.isEmpty()) {
        return Failure(kCaptionInfo, QStringLiteral("账号必须输入！"), QStringLiteral("edID"));
    }
    // The length is taken after trimming: "abc " counts three and fails, " abcd" counts four and
    // passes.
    if (id.size() < 4) {
        return Failure(kCaptionInfo, QStringLiteral("账号长度必须大于4位！"), QStringLiteral("edID"));
    }
    if (password.isEmpty()) {
        return Failure(kCaptionInfo, QStringLiteral("密码不可为空！"), QStringLiteral("edPwd"));
    }
    if (password.size() < 4) {
        return Failure(kCaptionInfo, QStringLiteral("密码长度必须大于4位！"), QStringLiteral("edPwd"));
    }
    // Compared as typed, so "abcd" and "abcd " differ although they trim to the same text.
    if (input.edPwd != input.edPwd1) {
        return Failure(kCaptionInfo, QStringLiteral("两次密码输入不一致！"), QStringLiteral("edPwd"));
    }
    // The untrimmed text serves here, since no character that TrimText removes lies in the ranges.
    if (ContainsChineseCharacter(input.edID)) {
        return Failure(kCaption, QStringLiteral("账号不支持中文."), QStringLiteral("edID"), TAccountMessage::miError);
    }
    return std::nullopt;
}

std::optional<TCheckFailure> CheckChangePassword(const TChangePasswordInput& input)
{
    if (TrimText(input.edtID).isEmpty()) {
        return Failure(kCaption, QStringLiteral("帐号必须输入"));
    }
    if (TrimText(input.edtOld).isEmpty()) {
        return Failure(kCaption, QStringLiteral("旧密码必须输入"));
    }
    if (TrimText(input.edtNew).isEmpty() || input.edtNew != input.edtNew1) {
        return Failure(kCaption, QStringLiteral("两次新密码必须输入且必须保持一致"));
    }
    // Trimmed on both sides, unlike the comparison above: changing "abcd" to "abcd " counts as no
    // change.
    if (TrimText(input.edtOld) == TrimText(input.edtNew)) {
        return Failure(kCaption, QStringLiteral("密码修改时新旧密码不能完全一致"));
    }
    return std::nullopt;
}

std::optional<TCheckFailure> CheckGetBackPassword(const TGetBackPasswordInput& input)
{
    // The order here is the order of reporting, with both questions before both answers. The
    // pointers refer to the caller's input and are used only during this call.
    const std::array<std::pair<const QString*, const char16_t*>, 7> checks{{
        {&input.edtID, u"帐号不能为空"},
        {&input.edBtd, u"生日不能为空"},
        {&input.edQ1, u"问题1不能为空"},
        {&input.edQ2, u"问题2不能为空"},
        {&input.edA1, u"答案1不能为空"},
        {&input.edA2, u"答案2不能为空"},
        {&input.edPwd, u"新密码不能为空"},
    }};
    for (const auto& [field, message] : checks) {
        if (TrimText(*field).isEmpty()) {
            return Failure(kCaption, QString::fromUtf16(message));
        }
    }
    return std::nullopt;
}
