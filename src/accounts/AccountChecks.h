#pragma once

#include "accounts/AccountMessage.h"

#include <QString>

#include <optional>

// The local checks of the account dialogs, in their fixed order; the first failure is reported.

// A check failure: the message and the object name of the control to focus (empty: focus stays).
struct TCheckFailure
{
    TAccountMessage message;
    QString focus;
};

// Leading and trailing characters up to U+0020 removed (control characters and spaces, not other
// Unicode spaces), as the checks trim.
QString TrimText(const QString& text);

// Whether a UTF-16 code unit of the text lies in one of the ranges of Chinese characters that account
// names may not hold. Surrogate code units never match.
bool ContainsChineseCharacter(const QString& text);

struct TNewAccountInput
{
    QString edID;
    QString edPwd;
    QString edPwd1;
};
std::optional<TCheckFailure> CheckNewAccount(const TNewAccountInput& input);

struct TChangePasswordInput
{
    QString edtID;
    QString edtOld;
    QString edtNew;
    QString edtNew1;
};
std::optional<TCheckFailure> CheckChangePassword(const TChangePasswordInput& input);

struct TGetBackPasswordInput
{
    QString edtID;
    QString edBtd;
    QString edQ1;
    QString edA1;
    QString edQ2;
    QString edA2;
    QString edPwd;
};
std::optional<TCheckFailure> CheckGetBackPassword(const TGetBackPasswordInput& input);
