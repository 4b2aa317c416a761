#include <QApplication>

#include <gtest/gtest.h>

#include <utility>

// Test suites that touch Qt need one application object for the whole run; the widget tests run
// on the offscreen platform, so no display is needed.
int main(int argc, char** argv)
{
    // Set here rather than by ctest, so that a suite run by hand behaves as under ctest; the web engine's
    // sandbox cannot start as root, which the tests run as.
    for (const auto& [name, value] :
         {std::pair{"QT_QPA_PLATFORM", "offscreen"}, std::pair{"QTWEBENGINE_DISABLE_SANDBOX", "1"}}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            qputenv(name, value);
        }
    }
    // Suites with a web page load the web engine after the application exists; it shares its drawing
    // contexts with the application, which has to be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
