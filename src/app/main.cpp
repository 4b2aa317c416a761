#include "core/Startup.h"
#include "ui/StartupWindows.h"
#include "ui/WebViewModule.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TWebViewModule::PrepareApplication();
    QApplication application(argc, argv);
    StartupWindows windows;
    return RunLauncher(windows);
}
