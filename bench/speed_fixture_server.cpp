// The speed-test fixture for the namespace lab: serves "/__down?bytes=N", "/__up" and "/generate_204" on
// the address given, and prints its base URL on the first line of its output.

#include "support/speed_test_fixture.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QHostAddress address(args.size() > 1 ? args.at(1) : QStringLiteral("127.0.0.1"));
    if (address.isNull()) {
        std::fprintf(stderr, "usage: bench_speed_fixture <IPv4 address>\n");
        return 2;
    }
    FakePanel server(address);
    serveSpeedTest(server);
    // The request log would keep every 10 MB upload; the lab only needs the answers.
    QObject::connect(&server, &FakePanel::requestReceived, &server, [&server] {
        if (server.requests().size() > 4)
            QMetaObject::invokeMethod(
                &server,
                [&server] {
                    server.reset();
                    serveSpeedTest(server);
                },
                Qt::QueuedConnection);
    });
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
