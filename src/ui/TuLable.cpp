/*
 * Applies skin properties to a text label and lets a press on it move the window. A property goes
 * first to the font handling of the skin base class, then to a static table of setters, which
 * return false for a value they cannot use. Horizontal and vertical alignment arrive as separate
 * properties, so each half has its own field and the two are joined whenever one changes. With
 * automatic sizing on, a font or caption set by the skin resizes the label at once.
 */
#include "ui/TuLable.h"

#include "ui/NameTable.h"
#include "ui/WindowDrag.h"

#include <QMouseEvent>

#include <optional>

namespace {

// The alignment a skin names: horizontal (taLeftJustify...) or vertical (tlTop...); nothing for another
// name.
std::optional<Qt::Alignment> NamedAlignment(const ComponentValue& value)
{
    auto ident = SkinIdent(value);
    if (!ident) {
        return std::nullopt;
    }
    static const std::pair<const char*, Qt::Alignment> kAlignments[] = {
        {"taLeftJustify", Qt::AlignLeft}, {"taRightJustify", Qt::AlignRight}, {"taCenter", Qt::AlignHCenter},
        {"tlTop", Qt::AlignTop},          {"tlCenter", Qt::AlignVCenter},     {"tlBottom", Qt::AlignBottom},
    };
    // Case is ignored, so tacenter finds AlignHCenter just as taCenter does.
    for (const auto& [text, alignment] : kAlignments) {
        if (ident->compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            return alignment;
        }
    }
    return std::nullopt;
}

} // namespace

TuLable::TuLable(QWidget* parent) : QLabel(parent), SkinControl(this)
{
    // Skins are operators' files: a caption is shown as text, never interpreted as rich text.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    // Puts the text at the left and top, the fields' initial values; QLabel by itself would centre
    // it vertically.
    ApplyAlignment();
}

// setAlignment replaces the whole alignment, so passing one half alone would lose the other. After
// taCenter and tlBottom the label gets AlignHCenter | AlignBottom.
void TuLable::ApplyAlignment()
{
    setAlignment(horizontal_ | vertical_);
}

bool TuLable::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (SetFontProperty(name, propertyValue)) {
        if (autoSize_) {
            adjustSize();
        }
        return true;
    }
    static const SkinPropertyTable<TuLable> kProperties(
        {
            {"Caption",
             [](TuLable& self, const ComponentValue& value) {
                 auto text = SkinText(value);
                 // The type check turns an identifier away even if SkinText gives a text for it,
                 // so a bare word does not become the caption.
                 if (!text || value.type == ValueType::Ident) {
                     return false;
                 }
                 self.setText(*text);
                 if (self.autoSize_) {
                     self.adjustSize();
                 }
                 return true;
             }},
            {"Color",
             [](TuLable& self, const ComponentValue& value) { return self.SetColorProperty(value, QPalette::Window); }},
            {"Transparent",
             [](TuLable& self, const ComponentValue& value) {
                 auto flag = SkinBool(value);
                 if (flag) {
                     // The flag is inverted: the colour set by Color is painted only while the
                     // background is filled, that is, with Transparent off.
                     self.setAutoFillBackground(!*flag);
                 }
                 return flag.has_value();
             }},
            {"WordWrap",
             [](TuLable& self, const ComponentValue& value) {
                 auto flag = SkinBool(value);
                 if (flag) {
                     self.setWordWrap(*flag);
                 }
                 return flag.has_value();
             }},
            {"AutoSize",
             [](TuLable& self, const ComponentValue& value) {
                 auto flag = SkinBool(value);
                 if (!flag) {
                     return false;
                 }
                 self.autoSize_ = *flag;
                 if (self.autoSize_) {
                     // Turning this on fits the label to its present text; turning it off leaves
                     // the size as it is.
                     self.adjustSize();
                 }
                 return true;
             }},
            {"Alignment",
             [](TuLable& self, const ComponentValue& value) {
                 auto alignment = NamedAlignment(value);
                 // NamedAlignment knows both families of names. tlCenter gives AlignVCenter, which
                 // has no horizontal bits, so it is refused here and the old alignment stays.
                 if (!alignment || (*alignment & Qt::AlignHorizontal_Mask) == 0) {
                     return false;
                 }
                 self.horizontal_ = *alignment;
                 self.ApplyAlignment();
                 return true;
             }},
            {"Layout",
             [](TuLable& self, const ComponentValue& value) {
                 auto alignment = NamedAlignment(value);
                 // The reverse check: taCenter has horizontal bits and is refused as a Layout.
                 if (!alignment || (*alignment & Qt::AlignHorizontal_Mask) != 0) {
                     return false;
                 }
                 self.vertical_ = *alignment;
                 self.ApplyAlignment();
                 return true;
             }},
            {"Align", [](TuLable& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
        },
        // The platform's label settings without a counterpart here.
        {"ShowAccelChar", "EllipsisPosition", "GlowSize", "FocusControl"});
    return kProperties.Set(*this, name, propertyValue);
}

void TuLable::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    StartWindowDrag(this, event);
}
