#pragma once

#include "core/IuApplication.h"
#include "ui/SkinControl.h"
#include "ui/SkinPicture.h"

#include <QAbstractButton>

#include <functional>

// A button drawn from four state pictures (PNG with alpha allowed): normal, hot (mouse over), down
// (pressed) and disabled. Only its painted pixels take the mouse, so shaped pictures make shaped
// buttons. A click runs the platform button's click handling (the clicked signal) and then Click().
class TuImageButton : public QAbstractButton, public SkinControl
{
    Q_OBJECT

public:
    explicit TuImageButton(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuImageButton"; }

    enum class PictureState
    {
        Normal,
        Hot,
        Down,
        Disabled,
    };
    void SetPicture(PictureState state, const QImage& image);
    const QImage& Picture(PictureState state) const;
    // The state the button is drawn in now.
    PictureState CurrentState() const;

    QSize sizeHint() const override;

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    // What the button does on a click, after the clicked signal.
    virtual void Click() {}

    // Calls an operation of the controller when there is one. With `disableWhileRunning` the button
    // stays disabled for the length of the call, so that it cannot be clicked again meanwhile, and is
    // enabled again afterwards, also when the call raised. A raised exception is logged: it must not
    // unwind through the event loop. Returns false when there is no controller.
    bool CallApplication(const char* operation, const std::function<void(IuApplication&)>& call,
                         bool disableWhileRunning = false);

    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QImage& ImageFor(PictureState state) const;
    QRect ImageRect(const QImage& image) const;

    QImage pictures_[4];
    bool hot_ = false;
};
