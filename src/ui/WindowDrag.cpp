/*
 * Starts a window move from a mouse press, first through the window system and otherwise through
 * an event filter on the pressed widget. StartWindowDrag returns as soon as the move has begun;
 * the filter object then works on its own from the widget's mouse events.
 */
#include "ui/WindowDrag.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Follows the mouse on the source widget (which has the implicit mouse grab after the press) and moves
// its window, until the button goes up.
class ManualWindowMover : public QObject
{
public:
    // The offset is the pointer's place within the window: a press at (510, 320) on a window at
    // (400, 300) gives (110, 20), and a pointer at (530, 330) then puts the window at (420, 310).
    ManualWindowMover(QWidget* source, QPoint pressGlobal)
        : QObject(source), window_(source->window()), offset_(pressGlobal - source->window()->pos())
    {
        source->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && window_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            window_->move(mouse->globalPosition().toPoint() - offset_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Deletion is deferred because this object's own filter is still running; the release
            // itself is passed on to the widget.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint offset_;
};

} // namespace

bool StartWindowDrag(QWidget* source, QMouseEvent* event)
{
    if (source == nullptr || event == nullptr ||
        (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        return false;
    }
    QWidget* window = source->window();
    if (QWindow* handle = window->windowHandle(); handle != nullptr && handle->startSystemMove()) {
        return true;
    }
    // The source widget is the parent and deletes the mover if it goes before the button is
    // released.
    new ManualWindowMover(source, event->globalPosition().toPoint());
    return true;
}
