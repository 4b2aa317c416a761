#pragma once

#include "core/IuApplication.h"
#include "ui/SkinControl.h"
#include "ui/SkinPicture.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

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

    // Enables or disables the button as the controller decides (through the window). While the button's
    // own call keeps it disabled, the decision waits and is taken when the call returns, so that the
    // button then shows what the controller left rather than what it was before the call.
    void SetEnabledByController(bool enable);

    QSize sizeHint() const override;

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    // What the button does on a click, after the clicked signal.
    virtual void Click() {}

    // Calls an operation of the controller when there is one. With `disableWhileRunning` the button
    // stays disabled for the length of the call, so that it cannot be clicked again meanwhile; afterwards,
    // also when the call raised, it takes the state the controller gave it during the call (the login
    // connection dropped: the action buttons stay disabled) or, without one, the state it had before. A
    // raised exception is logged: it must not unwind through the event loop. Returns false when there is
    // no controller.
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
    // Set while a call keeps the button disabled; with the controller's decision made meanwhile.
    bool calling_ = false;
    std::optional<bool> enabledAfterCall_;
};
