/*
 * Lets skin properties set up a line edit: font names are tried first, then a static table whose
 * handlers check the value before touching the widget. The password variant is the same edit in
 * password echo mode, with a proxy style that makes the mask character a star.
 */
#include "ui/TuEdit.h"

#include "ui/NameTable.h"

#include <QProxyStyle>

namespace {

// The password character of the platform's edit boxes, whatever the style's own is.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        // Other hints go on to the proxied style, so only the mask character differs.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TuEdit::TuEdit(QWidget* parent) : QLineEdit(parent), SkinControl(this) {}

bool TuEdit::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (SetFontProperty(name, propertyValue)) {
        return true;
    }
    static const SkinPropertyTable<TuEdit> kProperties(
        {
            {"Text",
             [](TuEdit& self, const ComponentValue& value) {
                 auto text = SkinText(value);
                 if (!text || value.type == ValueType::Ident) {
                     return false;
                 }
                 self.setText(*text);
                 return true;
             }},
            {"Color",
             [](TuEdit& self, const ComponentValue& value) { return self.SetColorProperty(value, QPalette::Base); }},
            {"MaxLength",
             [](TuEdit& self, const ComponentValue& value) {
                 auto length = SkinInt(value);
                 if (!length || *length < 0) {
                     return false;
                 }
                 // Zero stands for no limit, while QLineEdit would take it literally and accept no
                 // text. So 0 becomes 32767, QLineEdit's default, and 12 stays 12.
                 self.setMaxLength(*length == 0 ? 32767 : *length);
                 return true;
             }},
            {"BorderStyle",
             [](TuEdit& self, const ComponentValue& value) {
                 auto style = SkinIdent(value);
                 if (!style) {
                     return false;
                 }
                 self.setFrame(style->compare(QLatin1String("bsNone"), Qt::CaseInsensitive) != 0);
                 return true;
             }},
        },
        {"AutoSize", "Ctl3D", "ImeMode", "ImeName", "CharCase"});
    return kProperties.Set(*this, name, propertyValue);
}

TuPWEdit::TuPWEdit(QWidget* parent) : TuEdit(parent)
{
    auto* style = new StarPasswordStyle;
    // setStyle does not take ownership, so the edit is made the parent and deletes the style with
    // itself.
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

TuPWEdit::~TuPWEdit() = default;
