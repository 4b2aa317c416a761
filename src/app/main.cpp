#include "Startup.h"
#include "StartupWindows.h"
#include "WebViewModule.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TWebViewModule::PrepareApplication();
    QApplication application(argc, argv);
    StartupWindows windows;
    return RunLauncher(windows);
}
