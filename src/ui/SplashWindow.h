#pragma once

#include "ui/MainWindow.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <span>

// The splash role: the launcher's main form. On this windowing system it owns the one skinned window
// (TMainForm) instead of lying behind it, since two windows cannot be moved together everywhere. Closing
// that window ends the launcher; it carries the title; it is what a second launcher raises. The game
// clients it started are the game session's (in core), which hides and shows the window.
class TSplashForm_Login_VrennZ4 : public QObject
{
    Q_OBJECT

public:
    // The controller may be nullptr: the window then reports to nobody.
    TSplashForm_Login_VrennZ4(const QString& title, IWindowEvents* controller, QObject* parent = nullptr);
    ~TSplashForm_Login_VrennZ4() override;

    // Creates the main window for the controller, builds it from the skin package and hands it to the
    // controller.
    void CreateMainForm(std::span<const std::uint8_t> skinPackage);
    TMainForm* MainForm() const { return mainForm_; }

    void show();
    // Shows the window normally, brings it to the front and activates it.
    void RaiseToFront();

    // When the launcher becomes the active application: the window and then its open dialogs come to
    // the front, so a dialog the player left open is never buried under the window.
    void ApplicationActivated();
    // What ApplicationActivated brings to the front, in that order: the window and its visible dialogs.
    QList<QWidget*> WindowsToRaise() const;

private:
    QString title_;
    TWindowEventsRef controller_;
    QPointer<TMainForm> mainForm_;
};
