/*
 * Lets a skin give an image button an address and a kind, and opens the address through the
 * controller on a click.
 */
#include "ui/TuURLButton.h"

#include "ui/NameTable.h"

#include <optional>

namespace {

// A kind by its name (ukHomePage) or number (1).
std::optional<TuURLKind> UrlKindOf(const ComponentValue& value)
{
    // The index found is cast to the kind, so the order must match the numbers of TuURLKind:
    // ukPayPage stands at index 2. A new kind needs its name here and higher limits in the loop
    // and in the number check.
    static const QString kKinds[] = {QStringLiteral("ukCustom"), QStringLiteral("ukHomePage"),
                                     QStringLiteral("ukPayPage"), QStringLiteral("ukContactPage")};
    if (auto ident = SkinIdent(value)) {
        for (int kind = 0; kind < 4; ++kind) {
            if (ident->compare(kKinds[kind], Qt::CaseInsensitive) == 0) {
                return static_cast<TuURLKind>(kind);
            }
        }
        // An unknown name ends here and is not tried as a number.
        return std::nullopt;
    }
    auto number = SkinInt(value);
    if (!number || *number < 0 || *number > 3) {
        return std::nullopt;
    }
    return static_cast<TuURLKind>(*number);
}

} // namespace

bool TuURLButton::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuURLButton> kProperties({
        {"URL",
         [](TuURLButton& self, const ComponentValue& value) {
             auto text = SkinText(value);
             // A bare identifier is no address; the old one stays.
             if (!text || value.type == ValueType::Ident) {
                 return false;
             }
             self.SetURL(*text);
             return true;
         }},
        {"URLKind",
         [](TuURLButton& self, const ComponentValue& value) {
             auto kind = UrlKindOf(value);
             if (kind) {
                 self.SetURLKind(*kind);
             }
             return kind.has_value();
         }},
    });
    // The base class gets the property whenever the table returns false, which keeps the image
    // button's own properties usable here.
    return kProperties.Set(*this, name, propertyValue) || TuImageButton::SetOwnProperty(name, propertyValue);
}

void TuURLButton::Click()
{
    // The address is taken before the call: the call may run an event loop in which the skin changes.
    QString url = url_;
    // The lambda refers to the local copy, so it must run before Click returns. The final true
    // keeps the button disabled meanwhile, so a second click cannot start another call.
    CallApplication(
        "OpenURL", [&url](IuApplication& application) { application.OpenURL(url); }, true);
}
