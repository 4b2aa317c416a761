#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Calls back once per turn of the event loop after any of a widget's child controls was shown, hidden,
// moved or resized: the main window's input shape follows its controls with it.
class TChildLayoutWatch : public QObject
{
    Q_OBJECT

public:
    // Watches the children the widget has now.
    TChildLayoutWatch(QWidget& widget, std::function<void()> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> changed_;
    bool pending_ = false;
};
