#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A mouse press, move or release at a point of the widget, delivered as the window system would.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button)
{
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
