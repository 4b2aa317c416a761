/*
 * Applies skin properties to the comboboxes and paints the resolution list's flat look. A property
 * name is looked up in a static table whose handler checks the value, changes the widget and
 * reports success; the resolution list tries its own table first and the base class after it.
 * Painting lets Qt draw the combobox and, with Ctl3D off, lays a frame and the button picture over
 * it. The popup overrides keep the flag that ToggleDropDown reads.
 */
#include "ui/TuComboboxes.h"

#include "ui/NameTable.h"
#include "ui/PlatformColor.h"
#include "ui/SkinPicture.h"

#include <QPainter>

// Outside any namespace, as Q_INIT_RESOURCE wants: the window's pictures are compiled into this static
// library, and naming their registration here keeps the linker from leaving them out.
static void InitUiResources()
{
    Q_INIT_RESOURCE(LauncherUi);
}

namespace {

bool SetButtonPictureProperty(TuResolutionCombobox& combobox, const ComponentValue& value)
{
    auto picture = PictureFromValue(value, "TuResolutionCombobox.ButtonPicture");
    if (!picture) {
        return false;
    }
    combobox.SetButtonPicture(picture->image);
    return true;
}

} // namespace

TuComboboxBase::TuComboboxBase(QWidget* parent) : QComboBox(parent), SkinControl(this)
{
    setEditable(false);
}

bool TuComboboxBase::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    if (SetFontProperty(name, propertyValue)) {
        return true;
    }
    // Built once, on the first call, and shared by all instances, which is why the handlers get
    // the object as self instead of capturing it.
    static const SkinPropertyTable<TuComboboxBase> kProperties(
        {
            {"Color",
             [](TuComboboxBase& self, const ComponentValue& value) {
                 // Both roles take the colour, as a style may paint the field with either; if the
                 // first is refused, the second is not tried.
                 return self.SetColorProperty(value, QPalette::Base) && self.SetColorProperty(value, QPalette::Button);
             }},
            {"Align", [](TuComboboxBase& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
            {"Items.Strings",
             [](TuComboboxBase& self, const ComponentValue& value) {
                 auto items = SkinStrings(value);
                 if (!items) {
                     return false;
                 }
                 // The old items go only after the new ones have been read, so a refused value
                 // leaves the list as it was.
                 self.clear();
                 self.addItems(*items);
                 // QComboBox selects the first item by itself when an empty box is filled; this
                 // leaves nothing selected until ItemIndex or other code chooses.
                 self.setCurrentIndex(-1);
                 return true;
             }},
            {"ItemIndex",
             [](TuComboboxBase& self, const ComponentValue& value) {
                 auto index = SkinInt(value);
                 // The range depends on the items present now, so the items must be set before the
                 // index: with three items -1 to 2 fit, with none only -1.
                 if (!index || *index < -1 || *index >= self.count()) {
                     return false;
                 }
                 self.setCurrentIndex(*index);
                 return true;
             }},
            {"DropDownCount",
             [](TuComboboxBase& self, const ComponentValue& value) {
                 auto number = SkinInt(value);
                 if (!number || *number < 1 || *number > 100) {
                     return false;
                 }
                 self.setMaxVisibleItems(*number);
                 return true;
             }},
        },
        // Drawing style, item height, text and the like of the platform combobox: the list draws itself.
        {"Style", "ItemHeight", "Text", "Sorted", "CharCase", "MaxLength", "AutoComplete", "AutoDropDown",
         "AutoCloseUp", "ImeMode", "ImeName", "ParentCtl3D"});
    return kProperties.Set(*this, name, propertyValue);
}

TuResolutionCombobox::TuResolutionCombobox(QWidget* parent)
    : TuComboboxBase(parent), buttonPicture_(BuiltInButtonPicture())
{}

QImage TuResolutionCombobox::BuiltInButtonPicture()
{
    static const QImage picture = [] {
        // The resource must be registered before the first load from it, so both happen in the
        // static's one-time initialiser.
        InitUiResources();
        return QImage(QStringLiteral(":/launcher/dropcmd.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return picture;
}

void TuResolutionCombobox::SetButtonPicture(const QImage& picture)
{
    // A deep copy also holds when the caller's QImage merely wraps a buffer that is freed later;
    // plain assignment would share those pixels.
    buttonPicture_ = picture.copy();
    update();
}

void TuResolutionCombobox::SetCtl3D(bool on)
{
    ctl3D_ = on;
    update();
}

void TuResolutionCombobox::ToggleDropDown()
{
    if (droppedDown_) {
        hidePopup();
    } else {
        showPopup();
    }
}

void TuResolutionCombobox::showPopup()
{
    // Set before the base call, so code that runs while Qt opens the list already sees the new
    // state.
    droppedDown_ = true;
    QComboBox::showPopup();
}

void TuResolutionCombobox::hidePopup()
{
    // Qt also closes the list through this virtual after a pick or a click outside, so the flag is
    // cleared then too.
    droppedDown_ = false;
    QComboBox::hidePopup();
}

QColor TuResolutionCombobox::FrameColor()
{
    return ColorFromPlatform(0xB99D7F);
}

// Both corner points belong to the rectangle: at 100 by 21 it spans x 82 to 98 and y 1 to 19, so
// 17 by 19 pixels.
QRect TuResolutionCombobox::ButtonRect() const
{
    // From 18 pixels left of the right edge to one pixel inside it, one pixel inside top and bottom.
    return QRect(QPoint(width() - 18, 1), QPoint(width() - 2, height() - 2));
}

bool TuResolutionCombobox::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuResolutionCombobox> kProperties({
        {"Ctl3D",
         [](TuResolutionCombobox& self, const ComponentValue& value) {
             auto flag = SkinBool(value);
             if (flag) {
                 self.SetCtl3D(*flag);
             }
             return flag.has_value();
         }},
        {"ButtonPicture", SetButtonPictureProperty},
        {"ButtonPicture.Data", SetButtonPictureProperty},
    });
    return kProperties.Set(*this, name, propertyValue) || TuComboboxBase::SetOwnProperty(name, propertyValue);
}

void TuResolutionCombobox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (ctl3D_) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(FrameColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom lines would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!buttonPicture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ButtonRect(), buttonPicture_);
    }
}
