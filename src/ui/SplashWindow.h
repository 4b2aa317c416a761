#pragma once

#include <QWidget>

// The splash window: the application's main form. Its closing ends the launcher, its caption is the
// launcher title, and it is what another launcher raises. For now a plain window with the title; the
// skinned window comes with the skin controls.
class TSplashForm_Login_VrennZ4 : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashForm_Login_VrennZ4(const QString& title, QWidget* parent = nullptr);

    // Shows the window normally, brings it to the front and activates it.
    void RaiseToFront();

protected:
    void closeEvent(QCloseEvent* event) override;
};
