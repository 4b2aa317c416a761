#pragma once

#include <QString>

// A message box the account dialogs show: caption, text, an OK button and an optional error icon. The
// window side decides how to present it.
struct TAccountMessage
{
    enum TIcon
    {
        miNone,
        miError,
    };

    QString caption;
    QString text;
    TIcon icon = miNone;

    bool operator==(const TAccountMessage&) const = default;
};
