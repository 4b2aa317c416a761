#include "ui/TuComboboxes.h"

#include "ui/PlatformColor.h"
#include "ui/SkinPicture.h"

#include <QPainter>

TuComboboxBase::TuComboboxBase(QWidget* parent) : QComboBox(parent), SkinControl(this)
{
    setEditable(false);
}

bool TuComboboxBase::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SetFontProperty(name, value)) {
        return true;
    }
    if (SameName(name, "Color")) {
        return SetColorProperty(value, QPalette::Base) && SetColorProperty(value, QPalette::Button);
    }
    if (SameName(name, "Align")) {
        return SetAlignProperty(value);
    }
    if (SameName(name, "Items.Strings")) {
        auto items = SkinStrings(value);
        if (!items) {
            return false;
        }
        clear();
        addItems(*items);
        setCurrentIndex(-1);
        return true;
    }
    if (SameName(name, "ItemIndex")) {
        auto index = SkinInt(value);
        if (!index || *index < -1 || *index >= count()) {
            return false;
        }
        setCurrentIndex(*index);
        return true;
    }
    if (SameName(name, "DropDownCount")) {
        auto number = SkinInt(value);
        if (!number || *number < 1 || *number > 100) {
            return false;
        }
        setMaxVisibleItems(*number);
        return true;
    }
    // Drawing style, item height, text and the like of the platform combobox: the list draws itself.
    static constexpr std::string_view kFixed[] = {"Style",       "ItemHeight", "Text",         "Sorted",
                                                  "CharCase",    "MaxLength",  "AutoComplete", "AutoDropDown",
                                                  "AutoCloseUp", "ImeMode",    "ImeName",      "ParentCtl3D"};
    for (auto fixed : kFixed) {
        if (SameName(name, fixed)) {
            return true;
        }
    }
    return false;
}

void TuResolutionCombobox::SetButtonPicture(const QImage& picture)
{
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
    droppedDown_ = true;
    QComboBox::showPopup();
}

void TuResolutionCombobox::hidePopup()
{
    droppedDown_ = false;
    QComboBox::hidePopup();
}

QColor TuResolutionCombobox::FrameColor()
{
    return ColorFromPlatform(0xB99D7F);
}

QRect TuResolutionCombobox::ButtonRect() const
{
    // From 18 pixels left of the right edge to one pixel inside it, one pixel inside top and bottom.
    return QRect(QPoint(width() - 18, 1), QPoint(width() - 2, height() - 2));
}

bool TuResolutionCombobox::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    if (SameName(name, "Ctl3D")) {
        auto flag = SkinBool(value);
        if (!flag) {
            return false;
        }
        SetCtl3D(*flag);
        return true;
    }
    if (SameName(name, "ButtonPicture") || SameName(name, "ButtonPicture.Data")) {
        auto picture = PictureFromValue(value, "TuResolutionCombobox.ButtonPicture");
        if (!picture) {
            return false;
        }
        SetButtonPicture(picture->image);
        return true;
    }
    return TuComboboxBase::SetOwnProperty(name, value);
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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!buttonPicture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ButtonRect(), buttonPicture_);
    }
}
