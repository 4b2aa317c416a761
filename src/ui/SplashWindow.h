#pragma once

#include "ui/MainWindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TuClientApp;

// A started game client as the splash role watches it: answers whether the process still runs.
using TStartedClientProbe = std::function<bool()>;

// The splash role: the launcher's main form. On this windowing system it owns the one skinned window
// (TMainForm) instead of lying behind it, since two windows cannot be moved together everywhere. Closing
// that window ends the launcher; it carries the title; it is what a second launcher raises; once a second
// it lets go of game clients that have ended and shows the window again when fewer than the operator's
// maximum still run.
class TSplashForm_Login_VrennZ4 : public QObject
{
    Q_OBJECT

public:
    // The controller may be nullptr: the window then reports to nobody and MaxClient is set here.
    TSplashForm_Login_VrennZ4(const QString& title, TuClientApp* controller, QObject* parent = nullptr);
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

    // The game clients started from this launcher, oldest first.
    std::vector<TStartedClientProbe>& StartedClients() { return startedClients_; }
    // The timer's walk: from last to first, ended clients leave the list.
    void ReapFinishedClients();
    // How many clients may run before the window stays hidden, when there is no controller to give the
    // operator's MaxClient.
    void SetMaxClient(int maxClient) { maxClient_ = maxClient; }

private:
    QString title_;
    QPointer<TuClientApp> controller_;
    QPointer<TMainForm> mainForm_;
    QTimer timer_;
    std::vector<TStartedClientProbe> startedClients_;
    int maxClient_ = 3;
};
