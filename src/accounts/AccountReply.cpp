/*
 * Turns a server reply into what a dialog has to do: which dialog, which step and which message.
 * AccountReplyFor chooses by ident; 504, 506 and 508 are successes and ignore recog, while 505,
 * 507 and 509 pass it to the failure helper of their dialog for the text. Nothing is remembered
 * between calls, so the caller supplies the pending account name.
 */
#include "accounts/AccountReply.h"

namespace {

TAccountReplyAction Action(TAccountReplyAction::TDialog dialog, TAccountReplyAction::TStep step, const QString& text,
                           TAccountMessage::TIcon icon = TAccountMessage::miNone)
{
    return {dialog, step, {QStringLiteral("提示信息"), text, icon}};
}

QString NewAccountFailure(int recog, const QString& pendingAccount)
{
    switch (recog) {
    case -2:
        return QStringLiteral("此帐号名被禁止使用！");
    case 0:
        return QStringLiteral("帐号 \"%1\" 已被其他的玩家使用了。\r请选择其它帐号名注册。").arg(pendingAccount);
    case 1:
        return QStringLiteral("验证码输入错误，请重新输入！！！");
    // Other codes appear in the text itself, so -1 ends it with "Code: -1".
    default:
        return QStringLiteral("帐号创建失败，请确认帐号是否包括空格、及非法字符！Code: %1").arg(recog);
    }
}

QString ChangePasswordFailure(int recog)
{
    switch (recog) {
    case -2:
        return QStringLiteral("此帐号被锁定！");
    case -1:
        return QStringLiteral("输入的原始密码不正确！");
    case 0:
        return QStringLiteral("输入的帐号不存在！！！");
    // Every code but -2, -1 and 0 lands here and reads as a new password that is too short.
    default:
        return QStringLiteral("输入的新密码长度小于四位！");
    }
}

QString GetBackPasswordFailure(int recog)
{
    switch (recog) {
    case -3:
        return QStringLiteral("答案输入不正确！！！");
    case -2:
        return QStringLiteral("此帐号被锁定！！！\r请稍候三分钟再重新执行此操作。");
    case -1:
        return QStringLiteral("问题答案不正确！！！");
    case 0:
        return QStringLiteral("输入的帐号不存在！！！");
    default:
        return QStringLiteral("未知错误！");
    }
}

} // namespace

std::optional<TAccountReplyAction> AccountReplyFor(int ident, int recog, const QString& pendingAccount)
{
    using A = TAccountReplyAction;
    switch (ident) {
    case 504:
        return Action(
            A::rdNewAccount, A::rsMessageThenClose,
            QStringLiteral("您的帐号创建成功。\r请妥善保管您的帐号和密码，\r并且不要因任何原因把帐号和密码告诉"
                           "任何其他人。"));
    case 505:
        return Action(A::rdNewAccount, A::rsMessageThenEnable, NewAccountFailure(recog, pendingAccount));
    case 506:
        return Action(A::rdChangePassword, A::rsCloseThenMessage, QStringLiteral("密码修改成功。"));
    case 507:
        return Action(A::rdChangePassword, A::rsEnableThenMessage, ChangePasswordFailure(recog));
    case 508:
        return Action(A::rdGetBackPassword, A::rsCloseThenMessage, QStringLiteral("密码找回成功。"));
    // The one action with an error icon; the others keep the default of Action.
    case 509:
        return Action(A::rdGetBackPassword, A::rsEnableThenMessage, GetBackPasswordFailure(recog),
                      TAccountMessage::miError);
    // An empty result tells the caller that the ident is none of the six account replies.
    default:
        return std::nullopt;
    }
}
