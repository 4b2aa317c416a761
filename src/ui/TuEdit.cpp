#include "ui/TuEdit.h"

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
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TuEdit::TuEdit(QWidget* parent) : QLineEdit(parent), SkinControl(this) {}

bool TuEdit::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SetFontProperty(name, value)) {
        return true;
    }
    if (SameName(name, "Text")) {
        auto text = SkinText(value);
        if (!text || value.type == ValueType::Ident) {
            return false;
        }
        setText(*text);
        return true;
    }
    if (SameName(name, "Color")) {
        return SetColorProperty(value, QPalette::Base);
    }
    if (SameName(name, "MaxLength")) {
        auto length = SkinInt(value);
        if (!length || *length < 0) {
            return false;
        }
        setMaxLength(*length == 0 ? 32767 : *length);
        return true;
    }
    if (SameName(name, "BorderStyle")) {
        auto style = SkinIdent(value);
        if (!style) {
            return false;
        }
        setFrame(style->compare(QLatin1String("bsNone"), Qt::CaseInsensitive) != 0);
        return true;
    }
    return SameName(name, "AutoSize") || SameName(name, "Ctl3D") || SameName(name, "ImeMode") ||
           SameName(name, "ImeName") || SameName(name, "CharCase");
}

TuPWEdit::TuPWEdit(QWidget* parent) : TuEdit(parent)
{
    auto* style = new StarPasswordStyle;
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

TuPWEdit::~TuPWEdit() = default;
