/*
 * Merges bursts of layout events from a widget's child controls into one deferred callback.
 */
#include "ui/ChildLayoutWatch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TChildLayoutWatch::TChildLayoutWatch(QWidget& widget, std::function<void()> changed)
    : QObject(&widget), changed_(std::move(changed))
{
    // Child windows such as dialogs are left out.
    for (QObject* child : widget.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control != nullptr && !control->isWindow()) {
            control->installEventFilter(this);
        }
    }
}

bool TChildLayoutWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (!pending_) {
            pending_ = true;
            // The flag is cleared before the callback, so changes made by the callback schedule
            // another turn; the timer dies with this object.
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                changed_();
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
