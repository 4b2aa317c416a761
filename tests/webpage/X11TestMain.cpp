#include "common/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

// The page program embeds its window into the launcher's by X11 window id: these tests need a real X server,
// so they run on a virtual display of their own instead of the offscreen platform.
int main(int argc, char** argv)
{
    const VirtualDisplay display("1280x800x24");
    if (display.Name().empty()) {
        std::fputs("no virtual display (Xvfb) could be started\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display.Name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The tests run as root here, where the engine starts only without its sandbox.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The page stays out of the launcher's process: the launcher asks for no shared OpenGL context.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
