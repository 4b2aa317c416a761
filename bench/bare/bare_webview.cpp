// The yardstick of the page benchmark: a bare Qt web engine view of the launcher's page size, showing one
// address, that says when the page has loaded the way the launcher does ("web page loaded" on standard
// error, at the view's first successful loadFinished).
//   bare_webview <address>
#include <QApplication>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("usage: bare_webview <address>\n", stderr);
        return 2;
    }
    QWebEngineView view;
    bool logged = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&logged](bool ok) {
        if (ok && !logged) {
            logged = true;
            std::fputs("web page loaded\n", stderr);
            std::fflush(stderr);
        }
    });
    view.resize(560, 226);
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
