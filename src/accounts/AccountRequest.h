#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

class TMessageCoder;

// The fields of the login-server account requests, as the dialogs typed them (untrimmed).
struct TAccountRequestFields
{
    QString account;
    QString oldPassword;
    QString newPassword;
    QString birthday;
    QString question1;
    QString answer1;
    QString question2;
    QString answer2;
};

// The payload of a request frame (deploy/settings.ini describes the form): the enciphered header with
// the identifier, then the fields of the layout ("account,oldpassword,...") each coded on its own and
// joined by the field separator. A layout naming an unknown field throws std::invalid_argument.
QByteArray AccountRequestPayload(int ident, std::string_view layout, const TAccountRequestFields& fields,
                                 const TMessageCoder& coder);

// The requests of the deployment: change password and recover password (their layouts are checked when
// the launcher is built).
QByteArray ChangePasswordPayload(const TAccountRequestFields& fields, const TMessageCoder& coder);
QByteArray GetBackPasswordPayload(const TAccountRequestFields& fields, const TMessageCoder& coder);
