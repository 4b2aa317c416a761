#include "ui/SkinControl.h"

#include <QPalette>

#include <array>

namespace {

constexpr std::array<std::string_view, 34> kIgnored = {
    "HelpType",
    "HelpKeyword",
    "HelpContext",
    "AlignWithMargins",
    "CustomHint",
    "ParentCustomHint",
    "ParentFont",
    "ParentColor",
    "ParentShowHint",
    "ParentDoubleBuffered",
    "ParentBiDiMode",
    "ParentCtl3D",
    "ShowHint",
    "TabOrder",
    "TabStop",
    "Anchors",
    "DoubleBuffered",
    "BevelInner",
    "BevelOuter",
    "BevelKind",
    "BevelEdges",
    "BevelWidth",
    "BiDiMode",
    "DragCursor",
    "DragKind",
    "DragMode",
    "ExplicitLeft",
    "ExplicitTop",
    "ExplicitWidth",
    "ExplicitHeight",
    "StyleElements",
    "Touch.InteractiveGestures",
    "Touch.InteractiveGestureOptions",
    "Touch.ParentTabletOptions",
};

} // namespace

bool SkinControl::SetSkinProperty(std::string_view name, const ComponentValue& value)
{
    return SetOwnProperty(name, value) || SetBaseProperty(name, value) || IsIgnoredProperty(name, value);
}

bool SkinControl::SetOwnProperty(std::string_view, const ComponentValue&)
{
    return false;
}

bool SkinControl::SetBaseProperty(std::string_view name, const ComponentValue& value)
{
    QWidget* widget = widget_;
    if (SameName(name, "Left") || SameName(name, "Top") || SameName(name, "Width") || SameName(name, "Height")) {
        auto number = SkinInt(value);
        if (!number || *number < -100000 || *number > 100000) {
            return false;
        }
        QRect geometry = widget->geometry();
        if (SameName(name, "Left")) {
            geometry.moveLeft(*number);
        } else if (SameName(name, "Top")) {
            geometry.moveTop(*number);
        } else if (*number < 0) {
            return false;
        } else if (SameName(name, "Width")) {
            geometry.setWidth(*number);
        } else {
            geometry.setHeight(*number);
        }
        widget->setGeometry(geometry);
        return true;
    }
    if (SameName(name, "Name")) {
        auto text = SkinText(value);
        if (!text) {
            return false;
        }
        widget->setObjectName(*text);
        return true;
    }
    if (SameName(name, "Tag")) {
        auto number = SkinInt(value);
        if (!number) {
            return false;
        }
        tag_ = *number;
        return true;
    }
    if (SameName(name, "Hint")) {
        auto text = SkinText(value);
        if (!text || value.type == ValueType::Ident) {
            return false;
        }
        widget->setToolTip(*text);
        return true;
    }
    if (SameName(name, "Cursor")) {
        auto cursor = SkinCursor(value);
        if (!cursor) {
            return false;
        }
        if (*cursor) {
            widget->setCursor(**cursor);
        } else {
            widget->unsetCursor();
        }
        return true;
    }
    if (SameName(name, "Visible") || SameName(name, "Enabled")) {
        auto flag = SkinBool(value);
        if (!flag) {
            return false;
        }
        if (SameName(name, "Visible")) {
            widget->setVisible(*flag);
        } else {
            widget->setEnabled(*flag);
        }
        return true;
    }
    if (StartsWithName(name, "Margins.") || StartsWithName(name, "Constraints.")) {
        return value.IsInteger();
    }
    return false;
}

bool SkinControl::SetFontProperty(std::string_view name, const ComponentValue& value)
{
    if (!StartsWithName(name, "Font.")) {
        return false;
    }
    SkinFont font{widget_->font(), {}};
    if (!ApplyFontProperty(font, name.substr(5), value)) {
        return false;
    }
    widget_->setFont(font.font);
    if (font.color.isValid()) {
        QPalette palette = widget_->palette();
        palette.setColor(FontColorRole(), font.color);
        if (FontColorRole() == QPalette::WindowText) {
            palette.setColor(QPalette::Text, font.color);
        }
        widget_->setPalette(palette);
    }
    return true;
}

bool SkinControl::SetColorProperty(const ComponentValue& value, QPalette::ColorRole role)
{
    auto color = SkinColor(value);
    if (!color) {
        return false;
    }
    if (color->isValid()) {
        QPalette palette = widget_->palette();
        palette.setColor(role, *color);
        widget_->setPalette(palette);
    }
    return true;
}

bool SkinControl::SetAlignProperty(const ComponentValue& value)
{
    auto ident = SkinIdent(value);
    if (!ident) {
        return false;
    }
    static const std::pair<const char*, TAlign> kAligns[] = {
        {"alNone", TAlign::alNone},     {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
        {"alLeft", TAlign::alLeft},     {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
        {"alCustom", TAlign::alCustom},
    };
    for (const auto& [text, align] : kAligns) {
        if (ident->compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            align_ = align;
            return true;
        }
    }
    return false;
}

bool SkinControl::IsIgnoredProperty(std::string_view name, const ComponentValue& value)
{
    // Event handlers name methods of the form that designed the skin; there are none to bind here.
    if (StartsWithName(name, "On") && (value.type == ValueType::Ident || value.type == ValueType::Nil)) {
        return true;
    }
    for (auto ignored : kIgnored) {
        if (SameName(name, ignored)) {
            return true;
        }
    }
    return false;
}

SkinControl* AsSkinControl(QObject* object)
{
    return dynamic_cast<SkinControl*>(object);
}
