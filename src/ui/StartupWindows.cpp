#include "ui/StartupWindows.h"

#include "core/ClientApp.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QScreen>

StartupWindows::~StartupWindows()
{
    DestroyWindows();
}

void StartupWindows::CheckColorDepth()
{
    // The display is never changed here: a desktop session owns its depth. Only a shallow one is noted,
    // since the layered pictures need true colour (24 bits and up) to show their alpha.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->depth() < 24) {
        DebugLog("显示器颜色位数 " + std::to_string(screen->depth()) + ", 不是 32 位真彩色");
    }
}

void StartupWindows::SetApplicationTitle(const QString& title)
{
    QGuiApplication::setApplicationDisplayName(title);
}

void StartupWindows::CreateWindows(const QString& title, TuClientApp& controller)
{
    // The splash window alone decides when the launcher ends, not the last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);
    splash_ = new TSplashForm_Login_VrennZ4(title, &controller);
    splash_->CreateMainForm(controller.SkinPackage());
    splash_->show();
    DebugLog("窗口已创建");
}

void StartupWindows::RaiseMainForm()
{
    if (splash_ != nullptr) {
        splash_->RaiseToFront();
    }
}

void StartupWindows::DestroyWindows()
{
    delete splash_.data();
}
