#include <QApplication>

#include <gtest/gtest.h>

// Test suites that touch Qt need one application object for the whole run; the widget tests run
// on the offscreen platform, so no display is needed.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Suites with a web page load the web engine after the application exists; it shares its drawing
    // contexts with the application, which has to be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
