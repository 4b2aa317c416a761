#pragma once

#include <QString>

// The login-server requests of the change-password and recover-password dialogs, carried out by the
// login-server connection. Values go as typed. False when the request could not be sent (no
// connection); the reply (506 to 509) comes later through the account reply handling.
class IuAccountRequests
{
public:
    virtual ~IuAccountRequests() = default;
    virtual bool RequestChangePassword(const QString& account, const QString& oldPassword,
                                       const QString& newPassword) = 0;
    virtual bool RequestGetBackPassword(const QString& account, const QString& newPassword, const QString& birthday,
                                        const QString& answer2, const QString& question2, const QString& answer1,
                                        const QString& question1) = 0;
};
