/*
 * Draws a button from up to four state pictures, tests clicks against the normal picture's pixels
 * and runs calls to the application object. Painting takes the state, finds a picture for it with
 * a fallback and places it; hit testing reuses the same placing. CallApplication and
 * SetEnabledByController share two fields, so an enable request that arrives during a call that
 * disabled the button waits until the call ends.
 */
#include "ui/TuImageButton.h"

#include "platform/DebugLog.h"

#include <QPainter>
#include <QPointer>

#include <exception>

namespace {

// The order must match the values of PictureState, because SetOwnProperty casts the index into
// this array to that type.
constexpr std::string_view kPictureNames[] = {"Picture", "PictureHot", "PictureDown", "PictureDisabled"};

} // namespace

TuImageButton::TuImageButton(QWidget* parent) : QAbstractButton(parent), SkinControl(this)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TuImageButton::SetPicture(PictureState state, const QImage& image)
{
    pictures_[static_cast<int>(state)] = image;
    update();
}

const QImage& TuImageButton::Picture(PictureState state) const
{
    return pictures_[static_cast<int>(state)];
}

TuImageButton::PictureState TuImageButton::CurrentState() const
{
    // The order of the tests sets the priority: disabled wins over pressed, and pressed over hot.
    if (!isEnabled()) {
        return PictureState::Disabled;
    }
    if (isDown()) {
        return PictureState::Down;
    }
    return hot_ ? PictureState::Hot : PictureState::Normal;
}

QSize TuImageButton::sizeHint() const
{
    const QImage& normal = Picture(PictureState::Normal);
    return normal.isNull() ? QSize(75, 25) : normal.size();
}

bool TuImageButton::SetOwnProperty(std::string_view name, const ComponentValue& value)
{
    for (int state = 0; state < 4; ++state) {
        std::string_view pictureName = kPictureNames[state];
        // "PictureHot" also starts with "Picture", but its remainder "Hot" is not ".Data", so the
        // first entry does not claim it.
        bool matches = SameName(name, pictureName) ||
                       (StartsWithName(name, pictureName) && SameName(name.substr(pictureName.size()), ".Data"));
        if (!matches) {
            continue;
        }
        auto picture = PictureFromValue(value, "TuImageButton " + PrintableName(objectName().toStdString()) + "." +
                                                   PrintableName(name));
        if (!picture) {
            return false;
        }
        SetPicture(static_cast<PictureState>(state), picture->image);
        return true;
    }
    return false;
}

const QImage& TuImageButton::ImageFor(PictureState state) const
{
    // A missing state picture falls back to the nearest one that exists.
    const QImage& wanted = Picture(state);
    if (!wanted.isNull()) {
        return wanted;
    }
    // A missing pressed picture tries the hot one before the normal one; other states go straight
    // to normal, which may itself be null, so callers test the result.
    if (state == PictureState::Down && !Picture(PictureState::Hot).isNull()) {
        return Picture(PictureState::Hot);
    }
    return Picture(PictureState::Normal);
}

QRect TuImageButton::ImageRect(const QImage& image) const
{
    // Drawn at its own size when it fits, else scaled down keeping its proportions; centred.
    QSize size = image.size();
    if (size.width() > width() || size.height() > height()) {
        // A 100 by 50 picture in a 50 by 50 button becomes 50 by 25.
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    return target;
}

void TuImageButton::paintEvent(QPaintEvent*)
{
    PictureState state = CurrentState();
    const QImage& image = ImageFor(state);
    if (image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect target = ImageRect(image);
    bool fallback = Picture(state).isNull();
    // A state without its own picture still has to look different: half opacity when disabled, a
    // shift of one pixel when pressed, even if the hot picture stands in.
    if (fallback && state == PictureState::Disabled) {
        painter.setOpacity(0.5);
    } else if (fallback && state == PictureState::Down) {
        target.translate(1, 1);
    }
    painter.drawImage(target, image);
}

bool TuImageButton::hitButton(const QPoint& pos) const
{
    // The normal picture is used in all states, so the clickable shape does not change while the
    // button is hot or pressed.
    const QImage& image = ImageFor(PictureState::Normal);
    if (image.isNull()) {
        return rect().contains(pos);
    }
    QRect target = ImageRect(image);
    if (!target.contains(pos)) {
        return false;
    }
    // Maps the point back to the unscaled picture: with 100 pixels drawn 50 wide, a point 10 from
    // the left reads column 20. The max avoids a division by zero.
    QPoint pixel((pos.x() - target.x()) * image.width() / std::max(1, target.width()),
                 (pos.y() - target.y()) * image.height() / std::max(1, target.height()));
    // Fully transparent pixels do not count as the button; a picture without alpha is clickable
    // over its whole rectangle.
    return image.valid(pixel) && qAlpha(image.pixel(pixel)) > 0;
}

void TuImageButton::enterEvent(QEnterEvent* event)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TuImageButton::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool TuImageButton::CallApplication(const char* operation, const std::function<void(IuApplication&)>& call,
                                    bool disableWhileRunning)
{
    // Our own reference: the controller stays alive for the call even if g_AppIntf is cleared meanwhile.
    std::shared_ptr<IuApplication> application = g_AppIntf;
    // The call may delete this button, for example by closing its window; the guard then turns
    // null and no member is touched afterwards.
    QPointer<TuImageButton> self(this);
    // The button's own state, whatever its parents' is.
    const bool enabledBefore = isEnabledTo(parentWidget());
    if (disableWhileRunning) {
        calling_ = true;
        // Forgets any earlier request, so only one made during this call can decide the state at
        // its end.
        enabledAfterCall_.reset();
        setEnabled(false);
    }
    if (application) {
        try {
            call(*application);
        } catch (const std::exception& error) {
            // Exceptions stop here, as Qt does not support them passing through its event
            // handling; the code below still restores the button.
            DebugLog(std::string(operation) + " raised: " + error.what());
        } catch (...) {
            DebugLog(std::string(operation) + " raised an unknown exception");
        }
    }
    if (disableWhileRunning && self) {
        calling_ = false;
        // A request made during the call wins over the former state: a button that was enabled
        // stays disabled if the controller asked for false meanwhile.
        setEnabled(enabledAfterCall_.value_or(enabledBefore));
        enabledAfterCall_.reset();
    }
    // True only says that there was an application to call; it is also returned when the call
    // raised.
    return application != nullptr;
}

void TuImageButton::SetEnabledByController(bool enable)
{
    // Applied at once, a request to enable would make the button clickable again in the middle of
    // the call.
    if (calling_) {
        enabledAfterCall_ = enable;
    } else {
        setEnabled(enable);
    }
}
