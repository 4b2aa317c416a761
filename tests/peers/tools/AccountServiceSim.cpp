// The account-service simulator as a program, for trying registration by hand:
// account-service-sim [port (18090)]
#include "peers/AccountServiceSimulator.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: account-service-sim [port (18090)]\n");
        return 0;
    }
    bool ok = true;
    // Without an argument ok stays true and 18090 passes the check below, so the message there
    // reads args[1] only when it exists. Text such as "abc" clears ok, while "70000" converts and
    // fails the range check.
    const int port = args.size() > 1 ? args[1].toInt(&ok) : 18090;
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "account-service-sim: not a port: %s\n", qPrintable(args[1]));
        return 2;
    }
    TAccountServiceSimulator service;
    if (!service.Listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "account-service-sim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // The lambda holds service by reference, which holds good because service lives until main
    // returns, after the event loop has ended.
    QObject::connect(&service, &TAccountServiceSimulator::RequestHandled, [&service] {
        std::printf("%s %s signature %s\n", service.LastRequest().method.constData(),
                    service.LastRequest().path.constData(), service.LastRequest().signatureValid ? "valid" : "INVALID");
        // Output to a pipe or file is buffered in blocks; without the flush a line would show up
        // late.
        std::fflush(stdout);
    });
    std::printf("account service simulator on %s\n", qPrintable(service.BaseUrl()));
    std::fflush(stdout);
    return app.exec();
}
