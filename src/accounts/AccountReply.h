#pragma once

#include "accounts/AccountMessage.h"

#include <QString>

#include <optional>

// What a login-server reply 504 to 509 does to the account dialogs.
struct TAccountReplyAction
{
    enum TDialog
    {
        rdNewAccount,
        rdChangePassword,
        rdGetBackPassword,
    };
    // The order of the message and what happens to the dialog.
    enum TStep
    {
        rsMessageThenClose,
        rsCloseThenMessage,
        rsMessageThenEnable,
        rsEnableThenMessage,
    };

    TDialog dialog;
    TStep step;
    TAccountMessage message;
};

// The action for a reply; nothing for identifiers outside 504 to 509. pendingAccount is the account name
// of the registration last submitted (empty when there is none), for the "already used" message.
std::optional<TAccountReplyAction> AccountReplyFor(int ident, int recog, const QString& pendingAccount);
