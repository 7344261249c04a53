/*
 * Scripts three answers on the fake panel: downloads are built for each request from its query,
 * while the upload and connectivity replies are prepared once.
 */
#include "support/speed_test_fixture.h"

void serveSpeedTest(FakePanel &panel, int delayMs)
{
    panel.on(QStringLiteral("GET"), QStringLiteral("/__down"), [delayMs](const FakeRequest &request) {
        bool ok = false;
        const qint64 bytes = request.query.queryItemValue(QStringLiteral("bytes")).toLongLong(&ok);
        // A missing or non-numeric `bytes` leaves `ok` false. The limit itself passes: 100000000
        // is served, 100000001 gets the 400.
        if (!ok || bytes < 0 || bytes > 100000000)
            return FakeReply::text(400, "bad size");
        FakeReply reply;
        reply.status = 200;
        reply.headers = {{"Content-Type", "application/octet-stream"}};
        reply.body = QByteArray(bytes, '\0');
        reply.delayMs = delayMs;
        return reply;
    });
    FakeReply uploaded = FakeReply::text(200, "ok");
    uploaded.delayMs = delayMs;
    panel.on(QStringLiteral("POST"), QStringLiteral("/__up"), uploaded);
    FakeReply noContent;
    noContent.status = 204;
    noContent.delayMs = delayMs;
    panel.on(QStringLiteral("HEAD"), QStringLiteral("/generate_204"), noContent);
}
