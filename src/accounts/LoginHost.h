#pragma once

#include "support/StatusKind.h"

#include <QString>

// What the login-server connection needs from the application controller that owns it.
class IuLoginHost
{
public:
    virtual ~IuLoginHost() = default;
    // The status line.
    virtual void PrintStatus(TStatusLevel level, const QString& text) = 0;
    // Start, register, change-password and recover-password buttons together.
    virtual void EnableActionButtons(bool enable) = 0;
    // A login-server reply to an account request (identifiers 504 to 509) for the account dialogs.
    virtual void AccountReply(int ident, int recog) = 0;
};
