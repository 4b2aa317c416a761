#pragma once

class QMouseEvent;
class QWidget;

// Moves the whole window of `source` with the mouse after a left or right button press on it: the
// window system's own move when it offers one (QWindow::startSystemMove), else by following the mouse
// until the button is released. Returns true when a move started.
bool StartWindowDrag(QWidget* source, QMouseEvent* event);
