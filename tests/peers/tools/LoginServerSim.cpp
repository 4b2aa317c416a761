// The login-server simulator as a program, for trying the launcher by hand (the demo's local test
// server is 127.0.0.1:7000): login-server-sim [port] [transport key text]
#include "deployment/DeploymentSettings.h"
#include "peers/LoginServerSimulator.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: login-server-sim [port (7000)] [transport key text (the coder's default key)]\n");
        return 0;
    }
    bool ok = true;
    // toInt changes ok only when a port was given, so the default goes through and args[1] is read
    // below only if present.
    const int port = args.size() > 1 ? args[1].toInt(&ok) : 7000;
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "login-server-sim: not a port: %s\n", qPrintable(args[1]));
        return 2;
    }
    // The arguments go by position: a key can be given only after a port, as in "7000 somekey".
    // The key is fixed when the server is constructed, before it listens.
    const std::string key = args.size() > 2 ? args[2].toStdString() : std::string(deployment::kCoderDefaultKey);
    TLoginServerSimulator server(key);
    if (!server.Listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "login-server-sim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Connected before the event loop starts, and connections are handled only inside that loop,
    // so the first handshake is reported too.
    QObject::connect(&server, &TLoginServerSimulator::HandshakeChecked, [](bool passed) {
        std::printf("handshake %s\n", passed ? "passed" : "failed");
        std::fflush(stdout);
    });
    std::printf("login server simulator on 127.0.0.1:%d\n", port);
    // Flushed so that a script waiting for this line on a pipe sees it before exec blocks.
    std::fflush(stdout);
    return app.exec();
}
