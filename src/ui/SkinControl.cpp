/*
 * Applies skin properties, given as name and value, to a widget. SetSkinProperty offers each one
 * to the control's own handler, then to the properties shared by all controls, then to the list of
 * those accepted without effect; false means that no step took it. A step that refuses a value
 * passes it on to the next. The shared table does not cover font, colour or alignment: a control
 * supporting them has to call SetFontProperty, SetColorProperty or SetAlignProperty from its own
 * handler.
 */
#include "ui/SkinControl.h"

#include "ui/NameTable.h"

#include <QPalette>

#include <array>

namespace {

// Names accepted with whatever value they carry and then dropped. The array size must follow the
// entries: a number too large would leave empty names at the end, one too small does not compile.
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

// Left, Top, Width and Height: a number within 100000 either way; a size cannot be negative.
bool SetBound(SkinControl& control, const ComponentValue& value, bool (*apply)(QRect&, int))
{
    auto number = SkinInt(value);
    if (!number || *number < -100000 || *number > 100000) {
        return false;
    }
    // The whole rectangle is read, changed on one side and written back, so the other three values
    // survive whatever order the properties arrive in.
    QRect geometry = control.Widget()->geometry();
    if (!apply(geometry, *number)) {
        return false;
    }
    control.Widget()->setGeometry(geometry);
    return true;
}

// Visible and Enabled.
bool SetFlag(SkinControl& control, const ComponentValue& value, void (QWidget::*set)(bool))
{
    // A value that is not a boolean leaves the widget as it was and reports false.
    auto flag = SkinBool(value);
    if (flag) {
        (control.Widget()->*set)(*flag);
    }
    return flag.has_value();
}

bool MoveLeft(QRect& geometry, int left)
{
    // moveLeft keeps the width, where setLeft would move only the left edge: from left 10 and
    // width 50, moving to 30 still gives width 50, while setLeft would shrink it to 30.
    geometry.moveLeft(left);
    return true;
}

bool MoveTop(QRect& geometry, int top)
{
    geometry.moveTop(top);
    return true;
}

bool SetWidth(QRect& geometry, int width)
{
    // Zero is allowed. setWidth moves the right edge, so Left stays put.
    if (width < 0) {
        return false;
    }
    geometry.setWidth(width);
    return true;
}

bool SetHeight(QRect& geometry, int height)
{
    if (height < 0) {
        return false;
    }
    geometry.setHeight(height);
    return true;
}

} // namespace

bool SkinControl::SetSkinProperty(std::string_view name, const ComponentValue& value)
{
    // The order gives the control's own handler precedence: it can redefine a shared name such as
    // Width. Evaluation stops at the first step that returns true, so later steps do not see a
    // property already taken.
    return SetOwnProperty(name, value) || SetBaseProperty(name, value) || IsIgnoredProperty(name, value);
}

bool SkinControl::SetOwnProperty(std::string_view, const ComponentValue&)
{
    return false;
}

bool SkinControl::SetBaseProperty(std::string_view name, const ComponentValue& propertyValue)
{
    // Built at the first call and shared by all controls, which is why the handlers capture
    // nothing and get their control as an argument.
    static const SkinPropertyTable<SkinControl> kProperties({
        {"Left", [](SkinControl& self, const ComponentValue& value) { return SetBound(self, value, MoveLeft); }},
        {"Top", [](SkinControl& self, const ComponentValue& value) { return SetBound(self, value, MoveTop); }},
        {"Width", [](SkinControl& self, const ComponentValue& value) { return SetBound(self, value, SetWidth); }},
        {"Height", [](SkinControl& self, const ComponentValue& value) { return SetBound(self, value, SetHeight); }},
        {"Name",
         [](SkinControl& self, const ComponentValue& value) {
             auto text = SkinText(value);
             if (!text) {
                 return false;
             }
             self.widget_->setObjectName(*text);
             return true;
         }},
        {"Tag",
         [](SkinControl& self, const ComponentValue& value) {
             auto number = SkinInt(value);
             if (!number) {
                 return false;
             }
             self.tag_ = *number;
             return true;
         }},
        {"Hint",
         [](SkinControl& self, const ComponentValue& value) {
             auto text = SkinText(value);
             // A bare identifier is refused as a hint, a check that Name above does not make.
             if (!text || value.type == ValueType::Ident) {
                 return false;
             }
             self.widget_->setToolTip(*text);
             return true;
         }},
        {"Cursor",
         [](SkinControl& self, const ComponentValue& value) {
             auto cursor = SkinCursor(value);
             if (!cursor) {
                 return false;
             }
             // Two layers are tested: the outer one says whether the value is a cursor at all, the
             // inner one whether it asks for a particular shape. Without a shape the widget goes
             // back to its inherited cursor.
             if (*cursor) {
                 self.widget_->setCursor(**cursor);
             } else {
                 self.widget_->unsetCursor();
             }
             return true;
         }},
        {"Visible",
         [](SkinControl& self, const ComponentValue& value) { return SetFlag(self, value, &QWidget::setVisible); }},
        {"Enabled",
         [](SkinControl& self, const ComponentValue& value) { return SetFlag(self, value, &QWidget::setEnabled); }},
    });
    if (kProperties.Set(*this, name, propertyValue)) {
        return true;
    }
    // Integer margins and constraints are accepted but not applied; any other value type is
    // refused.
    return (StartsWithName(name, "Margins.") || StartsWithName(name, "Constraints.")) && propertyValue.IsInteger();
}

bool SkinControl::SetFontProperty(std::string_view name, const ComponentValue& value)
{
    if (!StartsWithName(name, "Font.")) {
        return false;
    }
    // Starts from the widget's current font, so successive properties add up: a size set earlier
    // survives a later style. The colour starts invalid and so becomes valid only if this property
    // sets it.
    SkinFont font{widget_->font(), {}};
    // The first five characters are "Font.", so "Font.Size" is passed on as "Size".
    if (!ApplyFontProperty(font, name.substr(5), value)) {
        return false;
    }
    widget_->setFont(font.font);
    if (font.color.isValid()) {
        QPalette palette = widget_->palette();
        palette.setColor(FontColorRole(), font.color);
        // Text gets the same colour as WindowText, so that parts drawn with either role match.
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
    // A readable value that names no colour still counts as accepted; the palette is then left
    // alone.
    if (color->isValid()) {
        QPalette palette = widget_->palette();
        palette.setColor(role, *color);
        widget_->setPalette(palette);
    }
    return true;
}

// Only records the alignment in align_; the geometry is not touched here. Letter case is ignored,
// and an unknown name keeps the earlier alignment.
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
    // The object is known only as a QObject, so its SkinControl part is looked up at run time.
    // Null, or an object without that part, gives nullptr.
    return dynamic_cast<SkinControl*>(object);
}
