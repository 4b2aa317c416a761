#include "ui/TuURLButton.h"

bool TuURLButton::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SameName(name, "URL")) {
        auto text = SkinText(value);
        if (!text || value.type == ValueType::Ident) {
            return false;
        }
        url_ = *text;
        return true;
    }
    if (SameName(name, "URLKind")) {
        static const QString kKinds[] = {QStringLiteral("ukCustom"), QStringLiteral("ukHomePage"),
                                         QStringLiteral("ukPayPage"), QStringLiteral("ukContactPage")};
        if (auto ident = SkinIdent(value)) {
            for (int kind = 0; kind < 4; ++kind) {
                if (ident->compare(kKinds[kind], Qt::CaseInsensitive) == 0) {
                    urlKind_ = static_cast<TuURLKind>(kind);
                    return true;
                }
            }
            return false;
        }
        auto number = SkinInt(value);
        if (!number || *number < 0 || *number > 3) {
            return false;
        }
        urlKind_ = static_cast<TuURLKind>(*number);
        return true;
    }
    return TuImageButton::SetOwnProperty(name, value);
}

void TuURLButton::Click()
{
    // The address is taken before the call: the call may run an event loop in which the skin changes.
    QString url = url_;
    CallApplication(
        "OpenURL", [&url](IuApplication& application) { application.OpenURL(url); }, true);
}
