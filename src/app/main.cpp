#include "Startup.h"
#include "StartupWindows.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    StartupWindows windows;
    return RunLauncher(windows);
}
