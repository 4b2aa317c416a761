/*
 * Pins how a server reply, given as an identifier and a result code, turns into a dialog action:
 * which dialog it concerns, what happens to it before or after the message, and the message
 * itself. One table covers identifiers 504 to 509; two smaller tests cover a missing account name
 * and identifiers that yield no action.
 */
#include "accounts/AccountReply.h"

#include <gtest/gtest.h>

namespace {

using A = TAccountReplyAction;

TEST(AccountReplyTest, EveryReplyHasItsMessageAndDialogStep)
{
    struct TCase
    {
        int ident;
        int recog;
        A::TDialog dialog;
        A::TStep step;
        const char16_t* text;
        bool errorIcon;
    };
    // 504, 506 and 508 close their dialog, 505, 507 and 509 enable it again. For new accounts the
    // message comes first, for the other two dialogs last. Codes without a text of their own reach
    // a general one: 505 with -9 puts the code into it, 507 and 509 with 7 do not. Only the 509
    // rows carry the error icon.
    const TCase cases[] = {
        {504, 3, A::rdNewAccount, A::rsMessageThenClose,
         u"您的帐号创建成功。\r请妥善保管您的帐号和密码，\r并且不要因任何原因把帐号和密码告诉任何其他人。", false},
        {505, -2, A::rdNewAccount, A::rsMessageThenEnable, u"此帐号名被禁止使用！", false},
        {505, 0, A::rdNewAccount, A::rsMessageThenEnable,
         u"帐号 \"player01\" 已被其他的玩家使用了。\r请选择其它帐号名注册。", false},
        {505, 1, A::rdNewAccount, A::rsMessageThenEnable, u"验证码输入错误，请重新输入！！！", false},
        {505, -9, A::rdNewAccount, A::rsMessageThenEnable,
         u"帐号创建失败，请确认帐号是否包括空格、及非法字符！Code: -9", false},
        {506, 5, A::rdChangePassword, A::rsCloseThenMessage, u"密码修改成功。", false},
        {507, -2, A::rdChangePassword, A::rsEnableThenMessage, u"此帐号被锁定！", false},
        {507, -1, A::rdChangePassword, A::rsEnableThenMessage, u"输入的原始密码不正确！", false},
        {507, 0, A::rdChangePassword, A::rsEnableThenMessage, u"输入的帐号不存在！！！", false},
        {507, 7, A::rdChangePassword, A::rsEnableThenMessage, u"输入的新密码长度小于四位！", false},
        {508, 0, A::rdGetBackPassword, A::rsCloseThenMessage, u"密码找回成功。", false},
        {509, -3, A::rdGetBackPassword, A::rsEnableThenMessage, u"答案输入不正确！！！", true},
        {509, -2, A::rdGetBackPassword, A::rsEnableThenMessage, u"此帐号被锁定！！！\r请稍候三分钟再重新执行此操作。",
         true},
        {509, -1, A::rdGetBackPassword, A::rsEnableThenMessage, u"问题答案不正确！！！", true},
        {509, 0, A::rdGetBackPassword, A::rsEnableThenMessage, u"输入的帐号不存在！！！", true},
        {509, 7, A::rdGetBackPassword, A::rsEnableThenMessage, u"未知错误！", true},
    };
    for (const TCase& c : cases) {
        // The name is passed for each row but shows up only in the text for 505 with code 0.
        const std::optional<A> action = AccountReplyFor(c.ident, c.recog, QStringLiteral("player01"));
        // The checks below dereference the action, so an absent one has to end the test here.
        ASSERT_TRUE(action) << c.ident;
        EXPECT_EQ(action->dialog, c.dialog) << c.ident << ' ' << c.recog;
        EXPECT_EQ(action->step, c.step) << c.ident << ' ' << c.recog;
        EXPECT_EQ(action->message.caption, QStringLiteral("提示信息"));
        EXPECT_EQ(action->message.text, QString::fromUtf16(c.text)) << c.ident << ' ' << c.recog;
        EXPECT_EQ(action->message.icon == TAccountMessage::miError, c.errorIcon) << c.ident;
    }
}

TEST(AccountReplyTest, WithoutAPendingRegistrationTheNameIsEmpty)
{
    EXPECT_EQ(AccountReplyFor(505, 0, {})->message.text,
              QStringLiteral("帐号 \"\" 已被其他的玩家使用了。\r请选择其它帐号名注册。"));
}

TEST(AccountReplyTest, OtherIdentifiersHaveNoAction)
{
    // 503 and 510 are the direct neighbours of the handled range.
    for (int ident : {0, 503, 510, 2003}) {
        EXPECT_FALSE(AccountReplyFor(ident, 0, {})) << ident;
    }
}

} // namespace
