#include "ui/TuLable.h"

#include "ui/WindowDrag.h"

#include <QMouseEvent>

TuLable::TuLable(QWidget* parent) : QLabel(parent), SkinControl(this)
{
    // Skins are operators' files: a caption is shown as text, never interpreted as rich text.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    ApplyAlignment();
}

void TuLable::ApplyAlignment()
{
    setAlignment(horizontal_ | vertical_);
}

bool TuLable::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SetFontProperty(name, value)) {
        if (autoSize_) {
            adjustSize();
        }
        return true;
    }
    if (SameName(name, "Caption")) {
        auto text = SkinText(value);
        if (!text || value.type == ValueType::Ident) {
            return false;
        }
        setText(*text);
        if (autoSize_) {
            adjustSize();
        }
        return true;
    }
    if (SameName(name, "Color")) {
        return SetColorProperty(value, QPalette::Window);
    }
    if (SameName(name, "Transparent") || SameName(name, "WordWrap") || SameName(name, "AutoSize")) {
        auto flag = SkinBool(value);
        if (!flag) {
            return false;
        }
        if (SameName(name, "Transparent")) {
            setAutoFillBackground(!*flag);
        } else if (SameName(name, "WordWrap")) {
            setWordWrap(*flag);
        } else {
            autoSize_ = *flag;
            if (autoSize_) {
                adjustSize();
            }
        }
        return true;
    }
    if (SameName(name, "Alignment") || SameName(name, "Layout")) {
        auto ident = SkinIdent(value);
        if (!ident) {
            return false;
        }
        static const std::pair<const char*, Qt::Alignment> kAlignments[] = {
            {"taLeftJustify", Qt::AlignLeft}, {"taRightJustify", Qt::AlignRight}, {"taCenter", Qt::AlignHCenter},
            {"tlTop", Qt::AlignTop},          {"tlCenter", Qt::AlignVCenter},     {"tlBottom", Qt::AlignBottom},
        };
        for (const auto& [text, alignment] : kAlignments) {
            if (ident->compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
                bool isHorizontal = (alignment & Qt::AlignHorizontal_Mask) != 0;
                if (isHorizontal != SameName(name, "Alignment")) {
                    return false;
                }
                (isHorizontal ? horizontal_ : vertical_) = alignment;
                ApplyAlignment();
                return true;
            }
        }
        return false;
    }
    if (SameName(name, "Align")) {
        return SetAlignProperty(value);
    }
    // The platform's label settings without a counterpart here.
    return SameName(name, "ShowAccelChar") || SameName(name, "EllipsisPosition") || SameName(name, "GlowSize") ||
           SameName(name, "FocusControl");
}

void TuLable::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    StartWindowDrag(this, event);
}
