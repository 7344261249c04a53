// The API client over real loopback HTTP: failure mapping, accepted statuses, options, URLs, envelopes.

#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/utils/wait_for.h"
#include "support/fake_panel.h"
#include "support/json_compare.h"
#include "support/scratch_store.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

// Test data columns store their values in a QVariant, which needs both types known to the
// meta-type system.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Failure)

namespace {

/// Runs `task` and answers the failure it threw (a generic empty failure when it did not throw).
template<class T> std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        // The task's result is dropped, since callers only want the failure. An exception of
        // another type is not caught here and goes on to the caller.
        waitForTask(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    // Reached only when the task finished without throwing, so a caller has to check the result
    // before dereferencing it.
    return std::nullopt;
}

// For example, deepArray(2) is "[[]]": the depth counts every array, including the empty one in
// the middle.
QString deepArray(int depth) { return QString(depth, u'[') + QString(depth, u']'); }

} // namespace

// Each test gets a new store, panel and client. A test scripts answers on the panel, sends
// requests through the client and waits for them, then looks at the response or failure, at the
// requests the panel logged and at the toasts raised on the way. The toast model is the one piece
// of state that outlives a test.
class TestApiClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    std::unique_ptr<ApiClient> m_client;

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        // The panel has to exist first, because the client is given its address on construction.
        m_client = std::make_unique<ApiClient>(m_panel->baseUrl());
        m_client->logger().setEnabled(false);
        ToastModel::instance().clear();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the client is gone before the panel it
        // talks to and the store.
        m_client.reset();
        m_panel.reset();
        m_store.reset();
        // The model belongs to the process, so toasts left here would be counted by whatever looks
        // at it next.
        ToastModel::instance().clear();
    }

    // Each row holds an answer, whether the request is silent, the failure it must become and the
    // title of its toast. The status goes into the toast's title, while the message is the same in
    // failure and toast.
    void badResponseBecomesApiFailure_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<Failure>("expected");
        QTest::addColumn<QString>("toastTitle"); // empty: no toast

        QTest::newRow("503 with plain text")
            << FakeReply::text(503, "Maintenance until noon") << false
            << Failure(ApiFailure(503, u"Maintenance until noon"_s)) << u"Request failed (503)"_s;
        // With no text to show, the message falls back to a fixed one and only the title carries
        // the status.
        QTest::newRow("empty body") << FakeReply::text(500, "") << false
                                    << Failure(ApiFailure(500, u"Request failed"_s))
                                    << u"Request failed (500)"_s;
        // Each field's errors become a list of texts: a single text gives one entry, the list
        // keeps its two, and the number 5 becomes "5". The fields are in an order that sorting
        // would change, so keeping the panel's order is tested too.
        QTest::newRow("envelope with errors in the panel's order")
            << FakeReply::json(422, Json::parse(R"({"message":"Invalid input","code":"VALIDATION",
                                   "errors":{"password":"too short","email":["taken","invalid"],"age":5}})"))
            << false
            << Failure(ApiFailure(422, u"Invalid input"_s, u"VALIDATION"_s,
                                  {{u"password"_s, {u"too short"_s}},
                                   {u"email"_s, {u"taken"_s, u"invalid"_s}},
                                   {u"age"_s, {u"5"_s}}}))
            << u"Request failed (422)"_s;
        // A null message counts as none and gives the fallback, the number 42 becomes the text
        // "42", and errors that are not an object are left out.
        QTest::newRow("null message and numeric code")
            << FakeReply::json(400,
                               Json::parse(R"({"message":null,"code":42,"errors":["not","an","object"]})"))
            << false << Failure(ApiFailure(400, u"Request failed"_s, u"42"_s)) << u"Request failed (400)"_s;
        // The request is not silent, so it is the status alone that suppresses the toast.
        QTest::newRow("401 never toasts")
            << FakeReply::json(401, Json{{"message", "Unauthenticated"}}) << false
            << Failure(ApiFailure(401, u"Unauthenticated"_s)) << QString();
        QTest::newRow("silent request does not toast")
            << FakeReply::json(404, Json{{"message", "Nope"}}) << true << Failure(ApiFailure(404, u"Nope"_s))
            << QString();
        // The content type promises JSON, but the text breaks off. The raw body then becomes the
        // message, so what the panel sent is still shown.
        QTest::newRow("broken JSON reads as text")
            << FakeReply{500, {{"Content-Type", "application/json"}}, "{\"message\": ", 0} << true
            << Failure(ApiFailure(500, u"{\"message\": "_s)) << QString();
        // The message is the complete body, 200000 brackets, so nothing is cut when the nesting is
        // refused.
        QTest::newRow("deep nesting reads as text")
            << FakeReply{500, {{"Content-Type", "application/json"}}, deepArray(100000).toUtf8(), 0} << true
            << Failure(ApiFailure(500, deepArray(100000))) << QString();
        // The limit itself: an envelope nested to it is read; one level more is text.
        QTest::newRow("nesting at the limit reads as JSON")
            << FakeReply{500,
                         {{"Content-Type", "application/json"}},
                         (u"{\"message\":\"deep\",\"x\":"_s + deepArray(MaxJsonDepth - 1) + u"}"_s).toUtf8(),
                         0}
            << true << Failure(ApiFailure(500, u"deep"_s)) << QString();
        // The enclosing object counts as a level. With MaxJsonDepth - 1 arrays inside it the total
        // is exactly the limit, and here one array more goes past it.
        QTest::newRow("nesting past the limit reads as text")
            << FakeReply{500,
                         {{"Content-Type", "application/json"}},
                         (u"{\"message\":\"deep\",\"x\":"_s + deepArray(MaxJsonDepth) + u"}"_s).toUtf8(),
                         0}
            << true
            << Failure(ApiFailure(500, u"{\"message\":\"deep\",\"x\":"_s + deepArray(MaxJsonDepth) + u"}"_s))
            << QString();
        // 1e400 is beyond the range of a double, which ends near 1.8e308. The parse fails as a
        // whole, so the readable message "x" is not picked out and the body is used as text.
        QTest::newRow("huge number in the envelope")
            << FakeReply{418, {{"Content-Type", "application/json"}}, R"({"message":"x","code":1e400})", 0}
            << true << Failure(ApiFailure(418, uR"({"message":"x","code":1e400})"_s)) << QString();
    }

    void badResponseBecomesApiFailure()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, silent);
        QFETCH(Failure, expected);
        QFETCH(QString, toastTitle);
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, reply);

        // The empty second argument is the query. The silent flag travels in the options, as it
        // does for the app's own calls.
        const auto failure = failureOf(m_client->get(u"/api/v1/me"_s, {}, ApiClient::options(silent)));
        QVERIFY(failure);
        // The parts are compared one at a time first, so a mismatch names the part that differs.
        // The comparison of whole failures below then also covers the equality operator that other
        // tests rely on.
        QCOMPARE(failure->kind(), Failure::Kind::Api);
        QCOMPARE(failure->statusCode(), expected.statusCode());
        QCOMPARE(failure->message(), expected.message());
        QCOMPARE(failure->code(), expected.code());
        QCOMPARE(failure->errors(), expected.errors());
        QVERIFY(*failure == expected);

        const auto &toasts = ToastModel::instance().toasts();
        if (toastTitle.isEmpty()) {
            QCOMPARE(toasts.size(), 0);
        } else {
            // Exactly one, which also rules out a request that reports the same failure twice.
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.first().title, toastTitle);
            QCOMPARE(toasts.first().message, expected.message());
            QCOMPARE(toasts.first().icon, u"cloud-off"_s);
            QCOMPARE(toasts.first().kind, Toast::Kind::Error);
        }
    }

    // The error type is kept as an int, so the enum needs no meta-type of its own; the test
    // converts it back.
    void transportErrorMapping_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Failure>("expected");
        // The three time-outs share one NetworkFailure. A rejected certificate, a lost connection
        // and an unknown error share one UnknownFailure, so the user sees the same text for each
        // of them.
        const Failure timeout = NetworkFailure(u"Request timeout, please try again."_s);
        const Failure connection =
            UnknownFailure(u"Something went wrong. Please check your internet connection."_s);
        QTest::newRow("connection timeout") << int(ApiError::Type::ConnectionTimeout) << timeout;
        QTest::newRow("send timeout") << int(ApiError::Type::SendTimeout) << timeout;
        QTest::newRow("receive timeout") << int(ApiError::Type::ReceiveTimeout) << timeout;
        QTest::newRow("certificate rejected") << int(ApiError::Type::BadCertificate) << connection;
        QTest::newRow("connection error") << int(ApiError::Type::ConnectionError) << connection;
        QTest::newRow("unknown") << int(ApiError::Type::Unknown) << connection;
        QTest::newRow("cancelled") << int(ApiError::Type::Cancel)
                                   << Failure(UnknownFailure(u"Request was cancelled."_s));
        // A bad response normally brings its own status and body. With neither at hand, the
        // mapping uses 500 and the fallback message.
        QTest::newRow("bad response without an answer")
            << int(ApiError::Type::BadResponse) << Failure(ApiFailure(500, u"Request failed"_s));
    }

    void transportErrorMapping()
    {
        QFETCH(int, type);
        QFETCH(Failure, expected);
        ApiRequest request;
        // Marks the request as silent, so even the bad-response row, which gives an ApiFailure,
        // must leave the toast model empty.
        request.extra.insert(u"silentErrors"_s, true);
        QCOMPARE(
            ApiClient::transportErrorToFailure(request, ApiError{ApiError::Type(type), u"x"_s, std::nullopt}),
            expected);
        QCOMPARE(ToastModel::instance().count(), 0);
    }

    // Real transport failures: nobody listening, and an answer slower than the time-out. Neither toasts.
    void realTransportFailures()
    {
        QTcpServer closed;
        // Port 0 lets the system choose a free port. Once the server is closed nobody listens
        // there, so a connection is refused straight away instead of running into a time-out.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        ApiClient refused(u"http://127.0.0.1:%1"_s.arg(port));
        QCOMPARE(failureOf(refused.get(u"/api/v1/me"_s)),
                 Failure(UnknownFailure(u"Something went wrong. Please check your internet connection."_s)));

        // The client gives up after 150 ms while the answer takes 1500 ms, a gap wide enough for a
        // slow machine.
        ApiClient impatient(m_panel->baseUrl(), std::chrono::milliseconds(150));
        m_panel->on(u"GET"_s, u"/slow"_s, FakeReply::json(200, Json::object()).after(1500));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(impatient.get(u"/slow"_s)),
                 Failure(NetworkFailure(u"Request timeout, please try again."_s)));
        // Staying under 1400 ms shows that the time-out ended the wait, not the arrival of the
        // late answer.
        QVERIFY(clock.elapsed() < 1400);
        // A per-request time-out overrides the client's.
        ApiOptions quick;
        quick.timeout = std::chrono::milliseconds(100);
        // The standing answer for /slow is still in place, so the same slow route serves this
        // second client.
        QCOMPARE(failureOf(m_client->get(u"/slow"_s, {}, quick)),
                 Failure(NetworkFailure(u"Request timeout, please try again."_s)));
        QCOMPARE(ToastModel::instance().count(), 0);
    }

    // 304 stands beside the 2xx statuses because a conditional request gets it when nothing has
    // changed; it has to arrive as a response, not as a failure.
    void acceptedStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("201") << 201;
        QTest::newRow("204") << 204;
        QTest::newRow("299") << 299;
        QTest::newRow("304") << 304;
    }

    void acceptedStatuses()
    {
        QFETCH(int, status);
        FakeReply reply = FakeReply::json(status, Json{{"data", {{"ok", true}}}});
        // HTTP allows no body with these two statuses.
        if (status == 204 || status == 304)
            reply.body.clear();
        reply.withHeader("ETag", "\"v2\"");
        m_panel->on(u"GET"_s, u"/api/v1/bootstrap"_s, reply);
        const ApiResponse response = waitForTask(m_client->get(u"/api/v1/bootstrap"_s));
        QCOMPARE(response.statusCode, status);
        // The panel sent the name as "ETag" and it is found as "etag", so lookup ignores case. The
        // quotes are part of the value and are kept.
        QCOMPARE(response.header("etag"), std::optional<QString>(u"\"v2\""_s));
        if (reply.body.isEmpty())
            QVERIFY(response.body.is_null());
        else
            QCOMPARE_JSON(response.object(), Json({{"ok", true}}));
    }

    void optionBuilders()
    {
        // The arguments are the silent flag, the entity tag and the idempotency key. Each one
        // given adds its own header or mark.
        const ApiOptions all = ApiClient::options(true, u"\"e1\""_s, u"key-1"_s);
        QCOMPARE(all.headers, HttpHeaders({{"Idempotency-Key", "key-1"}, {"If-None-Match", "\"e1\""}}));
        QVERIFY(all.isSilent());

        QVERIFY(ApiClient::silent().headers.isEmpty());
        QVERIFY(ApiClient::silent().isSilent());
        // Without a tag there is nothing to compare against, so no header is sent, not even an
        // empty one.
        QVERIFY(ApiClient::conditional(std::nullopt).headers.isEmpty());
        QVERIFY(!ApiClient::conditional(u"t"_s).isSilent());
        // A request that is not silent stores nothing, rather than a mark set to false.
        QVERIFY(ApiClient::conditional(u"t"_s).extra.isEmpty());
        QVERIFY(ApiClient::conditional(u"t"_s, true).isSilent());
        QCOMPARE(ApiClient::idempotent(u"k"_s).headers, HttpHeaders({{"Idempotency-Key", "k"}}));
        // Idempotent requests are silent unless told otherwise, while conditional ones are not.
        QVERIFY(ApiClient::idempotent(u"k"_s).isSilent());
    }

    // What goes over the wire: methods, URL resolution, query, base headers, option headers, JSON bodies.
    void requestsOnTheWire()
    {
        m_panel->on(u"GET"_s, u"/api/v1/servers"_s, FakeReply::json(200, Json::array()));
        m_panel->on(u"POST"_s, u"/api/v1/devices"_s, FakeReply::json(201, Json::object()));
        m_panel->on(u"PATCH"_s, u"/api/v1/me"_s, FakeReply::json(200, Json::object()));
        // The escaped slashes have to reach the panel as they are. If the client decoded them, the
        // "..%2F" part would turn into a path step, no route would match, and the 404 would make
        // the wait below throw.
        m_panel->on(u"DELETE"_s, u"/api/v1/devices/a%2F..%2Fb"_s, FakeReply::json(204, Json::object()));

        // The value holds a space, an ampersand and an equals sign. Unescaped, it would be split
        // and "x=1" would arrive as a second parameter.
        waitForTask(m_client->get(u"/api/v1/servers"_s, {{u"protocol"_s, u"wire guard&x=1"_s}},
                                  ApiClient::conditional(u"\"tag\""_s)));
        waitForTask(m_client->post(u"/api/v1/devices"_s, Json{{"b", 1}, {"a", "ü"}},
                                   ApiClient::idempotent(u"idem"_s)));
        waitForTask(m_client->patch(u"/api/v1/me"_s, Json{{"name", "N"}}));
        waitForTask(m_client->del(u"/api/v1/devices/a%2F..%2Fb"_s));

        // Each request is waited for before the next is sent, so the log has them in the order of
        // the calls above.
        const auto &log = m_panel->requests();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[0].method, u"GET"_s);
        QCOMPARE(log[0].query.queryItemValue(u"protocol"_s, QUrl::FullyDecoded), u"wire guard&x=1"_s);
        QCOMPARE(log[0].header("If-None-Match"), std::optional<QByteArray>("\"tag\""));
        QCOMPARE(log[0].header("Accept"), std::optional<QByteArray>("application/json"));
        // Sent with the GET too, although it has no body: it is one of the base headers.
        QCOMPARE(log[0].header("Content-Type"), std::optional<QByteArray>("application/json; charset=UTF-8"));
        // Option headers belong to one request; the tag from the GET must not stay on the client
        // and go out with the POST.
        QVERIFY(!log[1].header("If-None-Match"));
        QCOMPARE(log[1].header("Idempotency-Key"), std::optional<QByteArray>("idem"));
        // Compared as bytes, so the keys must keep the order they were given in, b before a, and
        // the letter ü must go out as UTF-8 and not as an escape.
        QCOMPARE(log[1].body, QByteArray(R"({"b":1,"a":"ü"})"));
        QCOMPARE(log[2].method, u"PATCH"_s);
        QCOMPARE_JSON(log[2].json(), Json({{"name", "N"}}));
        QCOMPARE(log[3].method, u"DELETE"_s);
        QVERIFY(log[3].body.isEmpty());
    }

    // Absolute URLs go where they say; HEAD never follows a redirect.
    void absoluteUrlsAndHead()
    {
        // A second panel at its own address, so that a request sent to the client's base address
        // by mistake would show up in the other log.
        FakePanel outside;
        outside.on(u"HEAD"_s, u"/generate_204"_s, FakeReply::text(204, ""));
        // The target exists and would answer 204. A client that followed the redirect would
        // therefore succeed and leave one more request in the log.
        outside.on(u"HEAD"_s, u"/moved"_s, FakeReply::text(302, "").withHeader("Location", "/generate_204"));

        const ApiResponse ok =
            waitForTask(m_client->head(outside.baseUrl() + u"/generate_204"_s, ApiClient::silent()));
        QCOMPARE(ok.statusCode, 204);
        QCOMPARE(outside.requests().size(), 1);
        QVERIFY(m_panel->requests().isEmpty());

        const auto failure = failureOf(m_client->head(outside.baseUrl() + u"/moved"_s, ApiClient::silent()));
        QVERIFY(failure);
        // The unfollowed redirect is outside the accepted statuses, so it becomes a failure that
        // carries 302.
        QCOMPARE(failure->statusCode(), 302);
        QCOMPARE(outside.requests().size(), 2);
    }

    void responseEnvelope_data()
    {
        // JSON texts: the body, what `object` answers, what `list` answers.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("list");
        // When there is a "data" key only its content is returned, and "meta" beside it is
        // dropped. Without that key, as in the bare rows, the whole body is used.
        QTest::newRow("data object") << uR"({"data":{"a":1},"meta":2})"_s << uR"({"a":1})"_s << u"[]"_s;
        QTest::newRow("data null") << uR"({"data":null})"_s << u"{}"_s << u"[]"_s;
        QTest::newRow("bare object") << uR"({"a":1,"b":[2]})"_s << uR"({"a":1,"b":[2]})"_s << u"[]"_s;
        // Only objects count as list entries, so 7, "s" and null are skipped and one item remains.
        QTest::newRow("list with a number and an object")
            << uR"({"data":[7,{"id":"x"},"s",null]})"_s << u"{}"_s << uR"([{"id":"x"}])"_s;
        QTest::newRow("bare list") << uR"([{"id":1},{"id":2}])"_s << u"{}"_s << uR"([{"id":1},{"id":2}])"_s;
        // A body of the wrong shape gives an empty object and an empty list, so callers need no
        // check for null.
        QTest::newRow("text") << uR"("hello")"_s << u"{}"_s << u"[]"_s;
        QTest::newRow("null") << u"null"_s << u"{}"_s << u"[]"_s;
    }

    void responseEnvelope()
    {
        QFETCH(QString, body);
        QFETCH(QString, object);
        QFETCH(QString, list);
        const Json parsed = parseJson(body);
        QCOMPARE_JSON(ApiResponse::object(parsed), parseJson(object));
        Json items = Json::array();
        // The items are gathered into one JSON array, so that they can be compared with the
        // expected text in a single step.
        for (const Json &item : ApiResponse::list(parsed))
            items.push_back(item);
        QCOMPARE_JSON(items, parseJson(list));
    }

    // A non-JSON success body arrives as text and unwraps to nothing, without crashing.
    void bodiesThatAreNotJson()
    {
        // This body would also parse as a JSON boolean. Sent as a text reply, it must stay the
        // string "true".
        m_panel->on(u"GET"_s, u"/text"_s, FakeReply::text(200, "true"));
        // Here the header says JSON but the body is a web page. The client falls back to text as
        // it does for failures, but the status is 200, so the call still succeeds.
        m_panel->on(u"GET"_s, u"/html"_s,
                    FakeReply{200, {{"Content-Type", "application/json"}}, "<html>oops</html>", 0});
        const ApiResponse text = waitForTask(m_client->get(u"/text"_s));
        QCOMPARE_JSON(text.body, Json("true"));
        const ApiResponse html = waitForTask(m_client->get(u"/html"_s));
        QCOMPARE_JSON(html.body, Json("<html>oops</html>"));
        QCOMPARE_JSON(html.object(), Json::object());
        QVERIFY(html.list().isEmpty());
    }

    // The fixture itself: queued answers first, then the standing one, then 404; everything logged.
    void fakePanelScripts()
    {
        m_panel->on(u"GET"_s, u"/x"_s, FakeReply::json(200, Json{{"n", "standing"}}));
        // Queued after the standing answer was set and still served before it. It is used up by
        // the first request, so the second gets the standing one.
        m_panel->enqueue(u"GET"_s, u"/x"_s, FakeReply::json(200, Json{{"n", "first"}}));
        QCOMPARE_JSON(waitForTask(m_client->get(u"/x"_s)).body, Json({{"n", "first"}}));
        QCOMPARE_JSON(waitForTask(m_client->get(u"/x"_s)).body, Json({{"n", "standing"}}));
        // No answer was scripted for /y. The 404 makes the call throw, which is why the failure
        // can be read directly.
        QCOMPARE(failureOf(m_client->get(u"/y"_s, {}, ApiClient::silent()))->statusCode(), 404);
        QCOMPARE(m_panel->count(u"GET"_s, u"/x"_s), 2);
        // Three with the one for /y: requests without a scripted answer are logged too.
        QCOMPARE(m_panel->requests().size(), 3);
    }
};

QTEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
