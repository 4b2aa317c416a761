#pragma once

#include "ui/SkinControl.h"

#include <QComboBox>
#include <QImage>

// The comboboxes of the skin. Both read-only lists; the controller fills them.
class TuComboboxBase : public QComboBox, public SkinControl
{
    Q_OBJECT

public:
    explicit TuComboboxBase(QWidget* parent = nullptr);

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    QPalette::ColorRole FontColorRole() const override { return QPalette::Text; }
};

class TuServerCombobox : public TuComboboxBase
{
    Q_OBJECT

public:
    using TuComboboxBase::TuComboboxBase;
    const char* SkinClassName() const override { return "TuServerCombobox"; }
};

// The resolution list. With Ctl3D off it draws a flat frame in $B99D7F and its own drop-button
// picture (ButtonPicture) over the platform's drawing. The picture is the launcher's built-in one until
// the skin gives its own.
class TuResolutionCombobox : public TuComboboxBase
{
    Q_OBJECT

public:
    explicit TuResolutionCombobox(QWidget* parent = nullptr);
    const char* SkinClassName() const override { return "TuResolutionCombobox"; }

    // The launcher's own drop-button picture (its "DROPCMD" resource).
    static QImage BuiltInButtonPicture();

    const QImage& ButtonPicture() const { return buttonPicture_; }
    // Copies the picture.
    void SetButtonPicture(const QImage& picture);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    // Opens the list when it is closed and closes it when it is open.
    void ToggleDropDown();
    bool IsDroppedDown() const { return droppedDown_; }

    // The colour of the flat frame.
    static QColor FrameColor();
    // Where the drop-button picture is drawn.
    QRect ButtonRect() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage buttonPicture_;
    bool ctl3D_ = true;
    bool droppedDown_ = false;
};
