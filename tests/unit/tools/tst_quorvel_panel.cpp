// The local panel over real HTTP on loopback: the account journey, the tunnel rules with a recording
// lab, checkout to premium, entity tags, restarts, bad input, and the exit's outside services as the
// client's own readers see them.

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/utils/wait_for.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/speed_test/data/network/speed_test_http_client.h"
#include "lab/exit_lab.h"
#include "lab/exit_service.h"
#include "outbox.h"
#include "panel_crypto.h"
#include "panel_server.h"
#include "support/scratch_store.h"
#include "support/test_api_client.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;
using PanelJson = nlohmann::ordered_json;

/// A JSON value against what it should be, showing the value on a mismatch.
#define QCOMPARE_JSON(actual, expected)                                                                      \
    do {                                                                                                     \
        const PanelJson got_ = (actual);                                                                     \
        QVERIFY2(got_ == PanelJson(expected), got_.dump().c_str());                                          \
    } while (false)

namespace {

/// Remembers the peers the panel asks for, per exit.
class RecordingLab : public ExitLab
{
public:
    // What running() reports; a test sets it to false to play a machine without a lab.
    bool up = true;
    QMap<QString, QMap<QString, QString>> peers; // exit → key → address

    bool running() const override { return up; }
    // Adding a key that is already there only overwrites its address, so putting a peer back does
    // not raise the count. It cannot fail, so the error string is left alone.
    bool addPeer(const QString &exit, const QString &key, const QString &address, QString *) override
    {
        peers[exit][key] = address;
        return true;
    }
    // True only if the key was there. Looking up an unknown exit creates an empty entry for it,
    // which is why count() adds up the inner maps instead of counting exits.
    bool removePeer(const QString &exit, const QString &key) override { return peers[exit].remove(key) > 0; }
    // Fixed figures as the exit counts them: what it received comes first, then what it sent. The
    // heartbeat turns them round for the client, so 1000 here comes out as txBytes and 5000 as
    // rxBytes.
    std::optional<PeerStats> peerStats(const QString &exit, const QString &key) override
    {
        if (!peers[exit].contains(key))
            return std::nullopt;
        return PeerStats{1000, 5000, 1700000000};
    }
    // Peers over all exits, used to show that no tunnel was left behind on an exit the test did
    // not look at.
    int count() const
    {
        int n = 0;
        for (const auto &exit : peers)
            n += int(exit.size());
        return n;
    }
};

// One HTTP answer, whichever way the request was sent. A status of 0 means that no answer came in
// time, so a comparison with a real status fails without a separate check.
struct Answer
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    // Parses without exceptions: a body that is not JSON, such as an HTML page or nothing at all,
    // becomes a JSON null instead of ending the test with a throw.
    PanelJson json() const
    {
        PanelJson parsed = PanelJson::parse(body.toStdString(), nullptr, false);
        return parsed.is_discarded() ? PanelJson() : parsed;
    }
    // The "data" member of the panel's answers. Null when it is missing, so comparing a member
    // with an expected value fails instead of reading a member that is not there.
    PanelJson data() const
    {
        const PanelJson parsed = json();
        return parsed.is_object() && parsed.contains("data") ? parsed["data"] : PanelJson();
    }
    // Header names are matched without regard to case, as HTTP asks. The first match wins, and a
    // missing header looks the same as an empty one.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // The machine-readable error name beside the message; empty on answers that carry none.
    std::string code() const { return text(json(), "code"); }
    /// A text member of an object; empty for anything else.
    static std::string text(const PanelJson &object, const char *key)
    {
        return object.is_object() && object.contains(key) && object[key].is_string()
                   ? object[key].get<std::string>()
                   : std::string();
    }
};

// Only the installation id varies, so two calls with different ids stand for two devices of the
// same kind.
PanelJson device(const QString &installation)
{
    return PanelJson{{"installationId", installation.toStdString()},
                     {"platform", "DESKTOP"},
                     {"model", "linux"},
                     {"osVersion", "Linux 6"},
                     {"appVersion", "1.0.0"},
                     {"appBuild", 1}};
}

} // namespace

// Runs a PanelServer inside the test process and speaks HTTP to it from the same thread. That is
// why waiting for an answer has to keep the event loop turning: the panel answers from that loop.
// State that outlives a panel is in m_dir and m_lab, so a restart is just another startPanel with
// the same two.
class TestQuorvelPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept between calls of startPanel, so a test can change a setting and restart the panel with
    // it. init puts the defaults back.
    PanelConfig m_config;
    // Declared before m_panel, which is given a plain pointer to it, so it is destroyed after the
    // panel.
    RecordingLab m_lab;
    std::unique_ptr<PanelServer> m_panel;
    QNetworkAccessManager m_network;
    // Address of the panel running now; it changes with each restart because the port does.
    QString m_base;

    // Starts a panel, or restarts it on the same state directory. A null lab starts one that has
    // no exits to put tunnels on.
    void startPanel(ExitLab *lab)
    {
        // The old panel has to let go of the state directory first: a second one on the same
        // directory throws from start().
        m_panel.reset();
        m_config.dataDirectory = m_dir.path();
        // Zero lets the system choose a free port, so test runs side by side do not collide. The
        // real port is known only after start(), so the address is written down below.
        m_config.port = 0;
        m_panel = std::make_unique<PanelServer>(m_config, lab, /*quiet=*/true);
        const quint16 port = m_panel->start();
        QVERIFY(port != 0);
        m_config.publicUrl = u"http://127.0.0.1:%1"_s.arg(port);
        m_base = m_config.publicUrl;
    }

    // Sends one request and waits up to 15 s for its answer. `path` is relative to the panel
    // unless it starts with http, which lets links from mails and other servers be called too. If
    // both `body` and `rawBody` are given, `body` is sent; `rawBody` is for input that is not
    // valid JSON or not JSON at all.
    Answer call(const QByteArray &method, const QString &path,
                const std::optional<PanelJson> &body = std::nullopt, const QString &token = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QByteArray &rawBody = {})
    {
        QNetworkRequest request(QUrl(path.startsWith(u"http"_s) ? path : m_base + path));
        request.setRawHeader("Accept", "application/json");
        // JSON is the default type for either kind of body. It is set before the caller's headers,
        // so a Content-Type among those replaces it.
        if (body || !rawBody.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        const QByteArray payload = body ? QByteArray::fromStdString(body->dump()) : rawBody;
        // A custom request takes any method name, so GET, PATCH, DELETE and HEAD go through the
        // same path as POST.
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, payload);
        // This wait runs the event loop that the panel also lives on; a blocking wait here would
        // keep the panel from answering.
        const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
        Answer answer;
        if (finished) {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            answer.headers = reply->rawHeaderPairs();
        }
        reply->deleteLater();
        return answer;
    }

    /// One request written as it is on `socket` (kept open for the next), and its answer.
    static Answer exchange(QTcpSocket &socket, const QByteArray &request)
    {
        // An empty request writes nothing and only waits, which is how answers are collected from
        // sockets that were written to earlier.
        socket.write(request);
        QByteArray received;
        qsizetype headEnd = -1;
        qint64 length = 0;
        // Called again and again while the event loop runs: it gathers what has arrived and tells
        // whether the answer is whole. The head is looked at once, when its blank line first shows
        // up. Without a Content-Length the body counts as empty.
        const auto complete = [&] {
            received += socket.readAll();
            if (headEnd < 0 && (headEnd = received.indexOf("\r\n\r\n")) >= 0) {
                for (const QByteArray &line : received.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line, "\r\n\r\n", between head and body.
            return headEnd >= 0 && received.size() >= headEnd + 4 + length;
        };
        Answer answer;
        if (!QTest::qWaitFor(complete, 15000))
            return answer;
        const QList<QByteArray> lines = received.left(headEnd).split('\n');
        // "HTTP/1.1 401 Unauthorized" gives 401. On a malformed first line value(1) is empty and
        // the status becomes 0.
        answer.status = lines.constFirst().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            // Splits at the first colon only, so a value such as a URL keeps its own colons. A
            // line without a name before the colon is dropped.
            if (colon > 0)
                answer.headers.append(
                    {lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        // Cut to the announced length, so surplus bytes on the connection do not end up in this
        // body.
        answer.body = received.mid(headEnd + 4, qsizetype(length));
        return answer;
    }

    /// `head` (request line and headers, "\n" between lines) with `body` on a fresh connection to `port`.
    static Answer rawCall(quint16 port, const QByteArray &head, const QByteArray &body = {})
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // Blocking is fine here although the panel shares this thread: the system completes a
        // connection to a listening socket before the panel accepts it.
        if (!socket.waitForConnected(5000))
            return {};
        QByteArray request = head;
        // Done before the body is added, so line feeds in the body stay as they are. The head must
        // not hold "\r\n" already, or it would get a second carriage return.
        request.replace("\n", "\r\n");
        return exchange(socket, request + "\r\n\r\n" + body);
    }

    /// The hidden form token of a page of the panel.
    static QString formToken(const QByteArray &page)
    {
        // Empty if the page has no such field, which the callers check before they rely on a
        // refusal or a success.
        static const QRegularExpression field(u"name=\"form\" value=\"([^\"]+)\""_s);
        return field.match(QString::fromUtf8(page)).captured(1);
    }

    // Walks from the newest message back and skips those without a code, such as reset links.
    // Empty if no code was sent to this address.
    QString lastCode(const QString &email)
    {
        const PanelJson messages = m_panel->context().outbox().messages(email);
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->contains("code"))
                return QString::fromStdString((*it)["code"].get<std::string>());
        return {};
    }

    /// A verified account signed in on `installation`; answers the token.
    QString verifiedAccount(const QString &email, const QString &installation = u"install-a"_s)
    {
        // Registration signs the new account in at once, so its token is already good for the
        // verify call. Nothing is checked here: if a step fails, the token is empty or the account
        // unverified, and the caller's next check fails.
        const Answer registered = call("POST", u"/api/v1/auth/register"_s,
                                       PanelJson{{"email", email.toStdString()},
                                                 {"password", "correct horse"},
                                                 {"device", device(installation)}});
        const QString token = QString::fromStdString(Answer::text(registered.data(), "token"));
        call("POST", u"/api/v1/auth/email/verify"_s, PanelJson{{"code", lastCode(email).toStdString()}},
             token);
        return token;
    }

    // Signs in with the password verifiedAccount uses. An empty result means refused, so tests use
    // it both ways.
    QString login(const QString &email, const QString &installation)
    {
        const Answer answer = call("POST", u"/api/v1/auth/login"_s,
                                   PanelJson{{"email", email.toStdString()},
                                             {"password", "correct horse"},
                                             {"device", device(installation)}});
        return QString::fromStdString(Answer::text(answer.data(), "token"));
    }

private Q_SLOTS:
    // Runs once, before the first panel is started by init.
    void initTestCase() { QVERIFY(PanelCrypto::initialize()); }

    // Qt Test calls init and cleanup around each data row as well, so rows do not share accounts,
    // counts of wrong passwords or tunnels.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Removes the directory itself and not only its contents; the panel has to create it anew.
        // m_dir keeps the path for the rest of the run.
        QDir(m_dir.path()).removeRecursively();
        m_lab.peers.clear();
        m_lab.up = true;
        // Undoes settings an earlier test made, such as attestation.
        m_config = PanelConfig();
        startPanel(&m_lab);
    }

    // The panel must have closed its files before the next init deletes the directory under them.
    void cleanup() { m_panel.reset(); }

    // One account from sign-up to password reset. The steps build on each other: the code comes
    // from the registration, the hold from the wrong passwords, and the reset from the address, so
    // they cannot be reordered freely.
    void accountJourney()
    {
        const Answer registered = call("POST", u"/api/v1/auth/register"_s,
                                       PanelJson{{"email", "ada@example.org"},
                                                 {"password", "correct horse"},
                                                 {"name", "Ada"},
                                                 {"device", device(u"install-a"_s)}});
        QCOMPARE(registered.status, 201);
        const PanelJson session = registered.data();
        const QString token = QString::fromStdString(session["token"].get<std::string>());
        QCOMPARE(token.size(), 43);
        QCOMPARE_JSON(session["user"]["emailVerified"], false);
        QCOMPARE_JSON(session["user"]["tier"], "FREE");
        QVERIFY(session["device"]["id"].is_string());
        QVERIFY(QDateTime::fromString(QString::fromStdString(session["expiresAt"].get<std::string>()),
                                      Qt::ISODateWithMs)
                    .isValid());

        // The code went to the outbox; a wrong one is a field error, the right one verifies.
        const QString code = lastCode(u"ada@example.org"_s);
        QCOMPARE(code.size(), 6);
        // Picks a guess that is sure to be wrong: 000000, or 111111 in the rare case that the real
        // code is 000000.
        const Answer wrong = call("POST", u"/api/v1/auth/email/verify"_s,
                                  PanelJson{{"code", code == u"000000"_s ? "111111" : "000000"}}, token);
        QCOMPARE(wrong.status, 422);
        QCOMPARE_JSON(wrong.code(), "VALIDATION_FAILED");
        QVERIFY(wrong.json()["errors"]["code"].is_array());
        // A second code cannot be asked for within a minute.
        const Answer tooSoon = call("POST", u"/api/v1/auth/email/resend"_s, std::nullopt, token);
        // Registration already sent the first code, so the very first resend falls inside the
        // minute.
        QCOMPARE(tooSoon.status, 429);
        QCOMPARE_JSON(tooSoon.code(), "RATE_LIMITED");
        QVERIFY(!tooSoon.header("Retry-After").isEmpty());
        const Answer verified =
            call("POST", u"/api/v1/auth/email/verify"_s, PanelJson{{"code", code.toStdString()}}, token);
        QCOMPARE(verified.status, 200);
        QCOMPARE_JSON(verified.data()["emailVerified"], true);
        // Once the address is verified the same call is no longer refused, though the minute may
        // not be over; it answers with the account instead.
        QCOMPARE_JSON(
            call("POST", u"/api/v1/auth/email/resend"_s, std::nullopt, token).data()["emailVerified"], true);

        // Every signed-in answer slides the session and says so.
        const Answer me = call("GET", u"/api/v1/me"_s, std::nullopt, token);
        QCOMPARE(me.status, 200);
        QCOMPARE_JSON(me.data()["email"], "ada@example.org");
        QVERIFY(!me.header("X-Token-Expires-At").isEmpty());

        // Wrong passwords: 401 each, then the account is held for a while, even for the right one.
        for (int i = 0; i < 5; ++i) {
            // No device is sent, so the sign-in is refused for its password and not for anything
            // about an installation.
            const Answer refused =
                call("POST", u"/api/v1/auth/login"_s,
                     PanelJson{{"email", "ada@example.org"}, {"password", "wrong password"}});
            QCOMPARE(refused.status, 401);
            QCOMPARE_JSON(refused.code(), "INVALID_CREDENTIALS");
        }
        // The address is in other letter case and the password is right: the hold belongs to the
        // account however its address is typed, and it comes before the password counts.
        const Answer held = call("POST", u"/api/v1/auth/login"_s,
                                 PanelJson{{"email", "ADA@example.org"}, {"password", "correct horse"}});
        QCOMPARE(held.status, 429);
        QCOMPARE_JSON(held.code(), "RATE_LIMITED");

        // Signing out ends this session only.
        QCOMPARE(call("DELETE", u"/api/v1/auth/session"_s, std::nullopt, token).status, 200);
        // The same token that worked above stops working at once, although its expiry is still
        // ahead.
        const Answer ended = call("GET", u"/api/v1/me"_s, std::nullopt, token);
        QCOMPARE(ended.status, 401);
        QCOMPARE_JSON(ended.code(), "UNAUTHENTICATED");

        // The reset link sets a new password and signs every session out.
        const QString second = login(u"bob@example.org"_s, u"x"_s);
        // bob never registered, so the helper gets no token.
        QVERIFY(second.isEmpty());
        // An unknown address gets the same 200 as a known one, so the answer does not tell which
        // addresses have accounts.
        QCOMPARE(call("POST", u"/api/v1/auth/password/forgot"_s, PanelJson{{"email", "nobody@example.org"}})
                     .status,
                 200);
        QCOMPARE(
            call("POST", u"/api/v1/auth/password/forgot"_s, PanelJson{{"email", "ada@example.org"}}).status,
            200);
        // Messages are in the order they were sent, so the last one is the reset mail and not the
        // verification code from the start.
        const PanelJson mails = m_panel->context().outbox().messages(u"ada@example.org"_s);
        const QString link = QString::fromStdString(Answer::text(mails.back(), "link"));
        QVERIFY2(link.startsWith(m_base + u"/account/reset?token="_s), qPrintable(link));
        const Answer page = call("GET", link);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("Reset your password"));
        // The token is taken from the link as a user's browser would carry it, then given to the
        // API directly.
        const QString resetToken = QUrlQuery(QUrl(link)).queryItemValue(u"token"_s);
        QCOMPARE(call("POST", u"/api/v1/auth/password/reset"_s,
                      PanelJson{{"token", resetToken.toStdString()}, {"password", "a new horse"}})
                     .status,
                 200);
        // Both new passwords have 11 characters, so the length cannot be the reason for this
        // refusal.
        QCOMPARE(call("POST", u"/api/v1/auth/password/reset"_s,
                      PanelJson{{"token", resetToken.toStdString()}, {"password", "another one"}})
                     .status,
                 422); // used up
    }

    // `fields` lists the keys of "errors" in the order the panel writes them, and stays empty
    // where the body could not be read as an object at all.
    void registrationIsChecked_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("bad email and short password")
            << QByteArray(R"({"email":"not-an-email","password":"short"})") << 422
            << QStringList{u"email"_s, u"password"_s};
        // The name is 81 characters long; address and password are fine, so the name alone must be
        // reported.
        QTest::newRow("long name") << QByteArray(
                                          R"({"email":"c@example.org","password":"long enough","name":")")
                                          + QByteArray(81, 'n') + "\"}"
                                   << 422 << QStringList{u"name"_s};
        QTest::newRow("taken email") << QByteArray(
            R"({"email":"Taken@Example.org","password":"long enough"})")
                                     << 422 << QStringList{u"email"_s};
        QTest::newRow("not JSON") << QByteArray("{email:") << 400 << QStringList{};
        // Valid JSON but not an object: it gets 400 like broken JSON, while an object with wrong
        // member types below gets 422 with the fields named.
        QTest::newRow("an array") << QByteArray("[1,2]") << 400 << QStringList{};
        QTest::newRow("wrong types") << QByteArray(R"({"email":7,"password":["x"]})") << 422
                                     << QStringList{u"email"_s, u"password"_s};
    }
    void registrationIsChecked()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QStringList, fields);
        // Needed only by the "taken email" row, but created for every row to keep the body simple.
        verifiedAccount(u"taken@example.org"_s);
        // Sent raw because several rows are not valid JSON and could not be built as a PanelJson.
        const Answer answer = call("POST", u"/api/v1/auth/register"_s, std::nullopt, {}, {}, request);
        QCOMPARE(answer.status, status);
        QStringList got;
        const PanelJson body = answer.json();
        // ordered_json keeps the members in the order of the answer, so the list can be compared
        // as it is. A 400 has no "errors" and leaves it empty.
        if (body.is_object() && body.contains("errors"))
            for (const auto &[field, messages] : body["errors"].items())
                got << QString::fromStdString(field);
        QCOMPARE(got, fields);
        if (status == 422)
            QCOMPARE_JSON(answer.code(), "VALIDATION_FAILED");
    }

    // Follows one free account with three installations, a, b and c, and checks after each step
    // which peers the lab holds. The expected counts depend on all steps before them.
    void tunnelRules()
    {
        const QString a = verifiedAccount(u"tess@example.org"_s, u"install-a"_s);
        const PanelJson servers =
            call("GET", u"/api/v1/servers?protocol=wireguard"_s, std::nullopt, a).data();
        QCOMPARE(servers.size(), 3u);
        QCOMPARE_JSON(servers[2]["premium"], true);
        // Premium belongs to the server, locked to this account's view of it: the account is on
        // the free plan, so the premium server is locked and the first one is not.
        QCOMPARE_JSON(servers[2]["locked"], true);
        QCOMPARE_JSON(servers[0]["locked"], false);

        // The default key "k1" is shared by the calls that do not name one; that is what makes the
        // repeated de-fra call below a repeat. A call that should count as new passes its own key.
        const auto provision = [this](const QString &token, const char *server,
                                      const QByteArray &key = "k1") {
            return call("POST", u"/api/v1/vpn/tunnel"_s,
                        PanelJson{{"serverId", server}, {"protocol", "wireguard"}}, token,
                        {{"Idempotency-Key", key}});
        };
        const Answer premium = provision(a, "jp-tyo");
        QCOMPARE(premium.status, 403);
        QCOMPARE_JSON(premium.code(), "PREMIUM_REQUIRED");
        QCOMPARE_JSON(provision(a, "xx-nowhere", "k0").code(), "SERVER_NOT_FOUND");

        // Uses "k1" again, the key of the refused premium request. The refusal must not have been
        // stored under it, or this would get the 403 back.
        const Answer first = provision(a, "de-fra");
        QCOMPARE(first.status, 201);
        const PanelJson session = first.data();
        const QString config = QString::fromStdString(session["config"].get<std::string>());
        // Only the exit's tunnel network and one address are routed through the tunnel, not the
        // user's whole traffic.
        QVERIFY2(config.contains(u"AllowedIPs = 10.77.0.1/32, 10.77.11.0/24\n"_s), qPrintable(config));
        QVERIFY(config.contains(u"Endpoint = 10.77.101.2:51820\n"_s));
        QVERIFY(config.contains(u"PublicKey = "_s + m_panel->context().exitPublicKey(u"de"_s)));
        QCOMPARE_JSON(session["peer"]["endpoint"], "10.77.101.2:51820");
        QCOMPARE_JSON(session["server"]["id"], "de-fra");
        QCOMPARE(m_lab.peers[u"de"_s].size(), 1);
        QCOMPARE(m_lab.peers[u"de"_s].first(), u"10.77.11.2"_s);
        // The key the exit knows belongs to the private key handed out.
        const QString privateKey = config.section(u"PrivateKey = "_s, 1).section(u'\n', 0, 0);
        // Text after "PrivateKey = " up to the line end is the key. A key that cannot be read
        // gives an empty string, which no peer has.
        QCOMPARE(PanelCrypto::publicKeyOf(privateKey).value_or(QString()), m_lab.peers[u"de"_s].firstKey());

        // The same key again is the same tunnel; a new one replaces it on the other exit.
        QCOMPARE_JSON(provision(a, "de-fra").data()["sessionId"], session["sessionId"]);
        // One device has one tunnel, so moving to another exit has to take the peer off the old
        // one as well as add the new one.
        QCOMPARE(provision(a, "us-nyc", "k2").status, 201);
        QCOMPARE(m_lab.peers[u"de"_s].size(), 0);
        QCOMPARE(m_lab.peers[u"us"_s].size(), 1);

        // Sends an empty object, since the token alone tells which device's tunnel is meant.
        const Answer beat = call("POST", u"/api/v1/vpn/tunnel/heartbeat"_s, PanelJson::object(), a);
        QCOMPARE(beat.status, 200);
        QCOMPARE_JSON(beat.data()["transfer"]["rxBytes"], 5000); // what the exit sent
        QCOMPARE_JSON(beat.data()["transfer"]["txBytes"], 1000);

        // The free plan's two devices: the third installation may sign in but not connect.
        const QString b = login(u"tess@example.org"_s, u"install-b"_s);
        const QString c = login(u"tess@example.org"_s, u"install-c"_s);
        // a holds a tunnel on us and b now takes the second place, so the limit counts connected
        // devices and c, already signed in, is the one refused.
        QCOMPARE(provision(b, "de-fra", "k3").status, 201);
        const Answer limited = provision(c, "de-fra", "k4");
        QCOMPARE(limited.status, 403);
        QCOMPARE_JSON(limited.code(), "DEVICE_LIMIT_REACHED");

        // Removing a device ends its tunnel and its sessions, and frees its place.
        const PanelJson devices = call("GET", u"/api/v1/devices"_s, std::nullopt, b).data();
        QCOMPARE(devices.size(), 3u);
        // The list is in sign-in order, a, b, c, and "current" marks the one whose token asked,
        // here b at index 1.
        QCOMPARE_JSON(devices[1]["current"], true);
        const QString deviceA = QString::fromStdString(devices[0]["id"].get<std::string>());
        QCOMPARE(call("DELETE", u"/api/v1/devices/"_s + deviceA, std::nullopt, b).status, 200);
        // The lab is checked as well as the panel: a peer left on the exit would go on working
        // without a session.
        QCOMPARE(m_lab.peers[u"us"_s].size(), 0);
        QCOMPARE(call("GET", u"/api/v1/me"_s, std::nullopt, a).status, 401);
        // The place freed by a goes to c, which was refused a moment ago. It uses a new key so
        // that the request is not taken for the refused one.
        QCOMPARE(provision(c, "de-fra", "k5").status, 201);

        // Release; then a heartbeat has no tunnel to speak for.
        QCOMPARE(call("DELETE", u"/api/v1/vpn/tunnel"_s, std::nullopt, c).status, 200);
        // The session is still good, so the answer is about the missing tunnel and not a 401.
        QCOMPARE_JSON(call("POST", u"/api/v1/vpn/tunnel/heartbeat"_s, PanelJson::object(), c).code(),
                      "TUNNEL_NOT_FOUND");
        QCOMPARE(m_lab.count(), 1); // b's

        // Another account cannot remove b's device.
        const QString stranger = verifiedAccount(u"eve@example.org"_s, u"install-e"_s);
        // 404 and not 403, so a stranger does not learn that a device with this id exists.
        QCOMPARE(call("DELETE",
                      u"/api/v1/devices/"_s + QString::fromStdString(devices[1]["id"].get<std::string>()),
                      std::nullopt, stranger)
                     .status,
                 404);

        // Deleting the account ends its last tunnel.
        QCOMPARE(call("DELETE", u"/api/v1/me"_s, std::nullopt, b).status, 200);
        // b held the only peer left, so zero means that deletion reached the lab too.
        QCOMPARE(m_lab.count(), 0);
    }

    // With sign-up attestation on, only a token from the panel's own browser check opens an account,
    // and only once.
    void attestationWhenAsked()
    {
        // init has already started a panel without attestation, so the setting takes effect only
        // through a restart.
        m_config.attestation = true;
        startPanel(&m_lab);
        const PanelJson bootstrap = call("GET", u"/api/v1/bootstrap"_s).data();
        QCOMPARE_JSON(bootstrap["security"]["attestation"]["required"], true);
        // The client learns the address of the check from here, so it must name the port of the
        // restarted panel.
        QCOMPARE_JSON(bootstrap["security"]["attestation"]["challengeUrl"],
                      (m_base + u"/attest/challenge"_s).toStdString());
        const PanelJson body = {{"email", "person@example.org"}, {"password", "correct horse"}};
        QCOMPARE_JSON(call("POST", u"/api/v1/auth/register"_s, body).code(), "ATTESTATION_REQUIRED");

        // The page hands its token to the redirect address, so an address on another host is
        // refused before a token is made.
        QCOMPARE(call("GET", u"/attest/challenge?redirect_uri=http%3A%2F%2Fevil.example%2F&state=s"_s).status,
                 400);
        // The redirect goes to port 1 on loopback. Nothing needs to listen there, because the link
        // is read from the page and never followed.
        const Answer page =
            call("GET", u"/attest/challenge?redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fturnstile&state=s1"_s);
        QCOMPARE(page.status, 200);
        // The link is HTML, so its "&amp;" must become "&" again before the query can be split;
        // otherwise the second parameter would be named "amp;...".
        const QString href = QString::fromUtf8(page.body)
                                 .section(u"href=\""_s, 1)
                                 .section(u'"', 0, 0)
                                 .replace(u"&amp;"_s, u"&"_s);
        const QUrlQuery back(QUrl(href).query());
        QVERIFY2(href.startsWith(u"http://127.0.0.1:1/turnstile?"_s), qPrintable(href));
        // The state comes back unchanged, which lets the client match the answer with the check it
        // opened.
        QCOMPARE(back.queryItemValue(u"state"_s), u"s1"_s);
        PanelJson attested = body;
        attested["attestation"] = {{"type", "TURNSTILE"},
                                   {"token", back.queryItemValue(u"token"_s).toStdString()}};
        QCOMPARE(call("POST", u"/api/v1/auth/register"_s, attested).status, 201);
        // A new address, so the refusal can only come from the used token and not from a taken
        // email.
        attested["email"] = "second@example.org";
        QCOMPARE_JSON(call("POST", u"/api/v1/auth/register"_s, attested).code(), "ATTESTATION_REQUIRED");
    }

    void unverifiedAndLablessRefusals()
    {
        // Registers by hand, because verifiedAccount would also confirm the address. The lab is up
        // at this point, so the first refusal cannot be about the lab.
        const Answer registered = call("POST", u"/api/v1/auth/register"_s,
                                       PanelJson{{"email", "new@example.org"},
                                                 {"password", "correct horse"},
                                                 {"device", device(u"i"_s)}});
        const QString token = QString::fromStdString(registered.data()["token"].get<std::string>());
        // No protocol is given; the panel accepts that, as the successful tunnels in other tests
        // show.
        const Answer unverified =
            call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "de-fra"}}, token);
        QCOMPARE(unverified.status, 403);
        QCOMPARE_JSON(unverified.code(), "EMAIL_NOT_VERIFIED");

        m_lab.up = false;
        // Accounts do not need the lab, so sign-up and verification still work while it is down.
        const QString verified = verifiedAccount(u"v@example.org"_s);
        const Answer noLab =
            call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "de-fra"}}, verified);
        QCOMPARE(noLab.status, 503);
        QCOMPARE_JSON(noLab.code(), "LAB_NOT_RUNNING");
        // The message has to help the user on, so it must mention what starting the lab needs.
        QVERIFY(noLab.json()["message"].get<std::string>().find("root") != std::string::npos);
    }

    void checkoutGrantsPremium()
    {
        const QString token = verifiedAccount(u"pay@example.org"_s);
        // 499 + 500 = 999 is the full price: half of it is 499.5, and the odd cent goes to the
        // discount. The coupon is typed in lower case and comes back in its own spelling.
        const Answer quote = call("POST", u"/api/v1/billing/quote"_s,
                                  PanelJson{{"planCode", "monthly"}, {"couponCode", "demo50"}}, token);
        QCOMPARE(quote.status, 200);
        QCOMPARE_JSON(quote.data()["amount"]["totalMinor"], 499);
        QCOMPARE_JSON(quote.data()["amount"]["discountMinor"], 500);
        QCOMPARE_JSON(quote.data()["coupon"]["code"], "DEMO50");
        const Answer badCoupon = call("POST", u"/api/v1/billing/quote"_s,
                                      PanelJson{{"planCode", "monthly"}, {"couponCode", "FREE100"}}, token);
        QCOMPARE(badCoupon.status, 422);
        // An unknown coupon is reported as a field error, so a client can show it beside the
        // input.
        QVERIFY(badCoupon.json()["errors"].contains("couponCode"));

        const Answer order =
            call("POST", u"/api/v1/billing/checkout"_s,
                 PanelJson{{"planCode", "yearly"}, {"gateway", "stripe"}, {"couponCode", "DEMO50"}}, token);
        QCOMPARE(order.status, 201);
        const QString number = QString::fromStdString(order.data()["order"]["number"].get<std::string>());
        const QString page = QString::fromStdString(order.data()["redirectUrl"].get<std::string>());
        // The payment page is on the panel itself and is found by the order number.
        QCOMPARE(page, m_base + u"/checkout/"_s + number);
        const Answer shown = call("GET", page);
        QVERIFY(shown.body.contains(">Pay</button>") && shown.body.contains(">Cancel</button>"));
        QVERIFY(shown.body.contains("$29.99"));
        const QByteArray form = "form=" + formToken(shown.body).toLatin1();
        // "form=" is 5 characters, so this asks for a token of at least 16. An empty one would
        // make the refusals below prove nothing.
        QVERIFY(form.size() > 20);
        QCOMPARE_JSON(
            call("GET", u"/api/v1/billing/orders/"_s + number, std::nullopt, token).data()["status"],
            "pending");
        // Someone else's order looks as if it did not exist.
        QCOMPARE(call("GET", u"/api/v1/billing/orders/"_s + number, std::nullopt,
                      verifiedAccount(u"o@example.org"_s))
                     .status,
                 404);

        // A form posted from anywhere but the page itself lacks its token; another order's token is
        // not this one's.
        const QList<QPair<QByteArray, QByteArray>> formPost = {
            {"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", m_base.toLatin1()}};
        // The Origin is the panel's own, so the missing token is the only reason left for the 403.
        QCOMPARE(call("POST", page + u"/pay"_s, std::nullopt, {}, formPost, "form=").status, 403);
        const Answer other = call("POST", u"/api/v1/billing/checkout"_s,
                                  PanelJson{{"planCode", "monthly"}, {"gateway", "stripe"}}, token);
        const QString otherPage = QString::fromStdString(other.data()["redirectUrl"].get<std::string>());
        // `form` holds the first order's token while the post goes to the second order's page.
        QCOMPARE(call("POST", otherPage + u"/pay"_s, std::nullopt, {}, formPost, form).status, 403);
        // After two refused posts the order must still be unpaid; checking only the 403s would
        // miss a payment booked before the refusal.
        QCOMPARE_JSON(
            call("GET", u"/api/v1/billing/orders/"_s + number, std::nullopt, token).data()["status"],
            "pending");
        // No bearer token is sent: a browser form cannot add one, so the page's own token is what
        // admits the post.
        QCOMPARE(call("POST", page + u"/pay"_s, std::nullopt, {}, formPost, form).status, 200);
        QCOMPARE_JSON(
            call("GET", u"/api/v1/billing/orders/"_s + number, std::nullopt, token).data()["status"], "paid");
        const PanelJson entitlements = call("GET", u"/api/v1/me/entitlements"_s, std::nullopt, token).data();
        QCOMPARE_JSON(entitlements["premium"], true);
        // The free plan stops at two connected devices; the paid one raises that to five.
        QCOMPARE_JSON(entitlements["maxDevices"], 5);
        QCOMPARE_JSON(entitlements["subscription"]["platform"], "STRIPE");
        QCOMPARE_JSON(entitlements["subscription"]["autoRenew"], true);
        QCOMPARE_JSON(call("GET", u"/api/v1/me"_s, std::nullopt, token).data()["tier"], "PREMIUM");
        // The same server that answers PREMIUM_REQUIRED to a free account. The call has no
        // Idempotency-Key, so that header is optional.
        QCOMPARE(call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "jp-tyo"}}, token).status, 201);
        // Paying twice changes nothing.
        QVERIFY(call("POST", page + u"/pay"_s, std::nullopt, {}, formPost, form)
                    .body.contains("This order is paid"));

        // Cancelling stops the renewal; the subscription itself is still reported afterwards.
        QCOMPARE(call("POST", u"/api/v1/subscription/cancel"_s, std::nullopt, token).status, 200);
        QCOMPARE_JSON(call("GET", u"/api/v1/me/entitlements"_s, std::nullopt, token)
                          .data()["subscription"]["autoRenew"],
                      false);
        // An account that never paid gets an error of its own name, so a client can tell it from a
        // cancelled subscription.
        QCOMPARE_JSON(
            call("POST", u"/api/v1/subscription/cancel"_s, std::nullopt, verifiedAccount(u"f@example.org"_s))
                .code(),
            "NO_SUBSCRIPTION");
    }

    void entityTags()
    {
        const Answer first = call("GET", u"/api/v1/bootstrap?platform=DESKTOP&build=1"_s);
        QCOMPARE(first.status, 200);
        QCOMPARE_JSON(first.data()["monetization"]["mode"], "subscription");
        QCOMPARE_JSON(first.data()["security"]["attestation"]["required"], false);
        const QByteArray tag = first.header("ETag");
        QVERIFY(!tag.isEmpty());
        // Asked without the query used above and still 304, so platform and build do not go into
        // the tag.
        QCOMPARE(call("GET", u"/api/v1/bootstrap"_s, std::nullopt, {}, {{"If-None-Match", tag}}).status, 304);

        const QString token = verifiedAccount(u"tag@example.org"_s);
        const Answer list = call("GET", u"/api/v1/servers"_s, std::nullopt, token);
        // Taken before the account has a tunnel; the same tag must stop matching once it has one.
        const QByteArray listTag = list.header("ETag");
        QCOMPARE(call("GET", u"/api/v1/servers"_s, std::nullopt, token, {{"If-None-Match", listTag}}).status,
                 304);
        // The list changes with the account's state (a tunnel adds load): a new tag, a full answer.
        QCOMPARE(call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "de-fra"}}, token).status, 201);
        const Answer changed =
            call("GET", u"/api/v1/servers"_s, std::nullopt, token, {{"If-None-Match", listTag}});
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.header("ETag") != listTag);
        // A single tunnel shows up as 1 percent on the first server of the list. It is the content
        // change behind the new tag.
        QCOMPARE_JSON(changed.data()[0]["loadPercent"], 1);
    }

    void stateSurvivesRestart()
    {
        const QString token = verifiedAccount(u"kept@example.org"_s);
        QCOMPARE(call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "de-fra"}}, token).status, 201);
        // Read now, because the restart below destroys the panel this context belongs to. A
        // changed key would make configs already handed out useless.
        const QString exitKey = m_panel->context().exitPublicKey(u"de"_s);
        m_lab.peers.clear(); // the lab was rebuilt while the panel was away

        // The new panel listens on another port; startPanel updates m_base, so the calls below
        // reach it with the old token.
        startPanel(&m_lab);
        QCOMPARE_JSON(call("GET", u"/api/v1/me"_s, std::nullopt, token).data()["email"], "kept@example.org");
        QCOMPARE(m_panel->context().exitPublicKey(u"de"_s), exitKey);
        QCOMPARE(m_lab.peers[u"de"_s].size(), 1); // put back on its exit
        // Signing in again shows that the password was stored too, not just the session.
        QVERIFY(!login(u"kept@example.org"_s, u"install-a"_s).isEmpty());

        // Without a lab the stored tunnels cannot be kept.
        startPanel(nullptr);
        // The token is accepted even now, so only the tunnel was dropped and the session was kept.
        QCOMPARE_JSON(call("POST", u"/api/v1/vpn/tunnel/heartbeat"_s, PanelJson::object(), token).code(),
                      "TUNNEL_NOT_FOUND");
    }

    // Rows marked signedIn carry a good token, so their status is about the input and not about
    // the missing sign-in.
    void badInputGetsClearAnswers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path")
            << QByteArray("GET") << u"/api/v1/nothing"_s << QByteArray() << false << 404;
        QTest::newRow("no token") << QByteArray("GET") << u"/api/v1/me"_s << QByteArray() << false << 401;
        // A country name where the panel wants something else; the row shows that one bad field is
        // enough for a 422 on an otherwise readable profile.
        QTest::newRow("profile country") << QByteArray("PATCH") << u"/api/v1/me"_s
                                         << QByteArray(R"({"name":null,"country":"Germany"})") << true << 422;
        QTest::newRow("profile not JSON")
            << QByteArray("PATCH") << u"/api/v1/me"_s << QByteArray("]") << true << 400;
        QTest::newRow("telemetry not a list") << QByteArray("POST") << u"/api/v1/telemetry/events"_s
                                              << QByteArray(R"({"events":{}})") << true << 422;
        // A number, a good event and one with an empty name: the odd ones must not make the panel
        // refuse the batch.
        QTest::newRow("telemetry odd events")
            << QByteArray("POST") << u"/api/v1/telemetry/events"_s
            << QByteArray(R"({"events":[1,{"name":"app.opened"},{"name":""}],"deviceId":"x"})") << true
            << 202;
        QTest::newRow("tunnel protocol") << QByteArray("POST") << u"/api/v1/vpn/tunnel"_s
                                         << QByteArray(R"({"protocol":"openvpn"})") << true << 422;
        QTest::newRow("unknown device")
            << QByteArray("DELETE") << u"/api/v1/devices/not-mine"_s << QByteArray() << true << 404;
        // Answers without a token, and for an address that in this row has no account or mail.
        QTest::newRow("outbox from loopback")
            << QByteArray("GET") << u"/dev/outbox?to=odd@example.org"_s << QByteArray() << false << 200;
    }
    void badInputGetsClearAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        // An account is made only for rows that need a token; an empty token leaves the
        // Authorization header out.
        const QString token = signedIn ? verifiedAccount(u"odd@example.org"_s) : QString();
        const Answer answer = call(method, path, std::nullopt, token, {}, body);
        QCOMPARE(answer.status, status);
        // Accepted or refused, the answer must be a JSON object, so a client can parse it before
        // it looks at the status.
        QVERIFY2(answer.json().is_object(), answer.body.constData());
        if (status >= 400)
            QVERIFY(answer.json()["message"].is_string());
        // The panel is still there.
        QCOMPARE(call("GET", u"/api/v1/plans"_s).status, 200);
    }

    // What a page in the user's browser (directly, or through a name rebound to 127.0.0.1) and a careless
    // local client can send, as raw requests. "PORT" in a head is the panel's port; "TOKEN" a signed-in
    // account's bearer token.
    void refusesTheBrowserAndBadInput_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");

        // Two header lines, not a body: a good Host and a good type, to which rows add the one
        // thing they test.
        const QByteArray json = "Host: 127.0.0.1:PORT\nContent-Type: application/json";
        const QByteArray login = "POST /api/v1/auth/login HTTP/1.1\n";
        // A well-formed sign-in for an unknown account. Where a row expects 401, the request
        // passed the checks on headers and body and got as far as the credentials.
        const QByteArray wrong = R"({"email":"nobody@example.org","password":"wrong password"})";
        // The wrapper is four levels deep (object, list, event, properties) and `depth` lists go
        // inside it, so 60 makes 64 levels and is accepted, while 61 makes 65 and is refused.
        const auto nested = [](int depth) {
            return R"({"events":[{"name":"app.opened","properties":{"a":)" + QByteArray(depth, '[')
                   + QByteArray(depth, ']') + "}}]}";
        };
        // A sign-in body of exactly `size` bytes.
        const auto padded = [](int size) {
            const QByteArray start = "{\"email\":\"\",\"pad\":\"";
            // The 2 is the closing quote and brace. The empty email makes a body that passes the
            // size check fail validation with 422, which tells the two apart.
            return start + QByteArray(size - start.size() - 2, 'x') + "\"}";
        };

        // The connection does reach the panel; only the Host header shows that the page asked for
        // another name.
        QTest::newRow("rebound name, API")
            << QByteArray("GET /api/v1/plans HTTP/1.1\nHost: quorvel.example:PORT") << QByteArray() << 421
            << QByteArray("MISDIRECTED_REQUEST");
        QTest::newRow("rebound name, outbox")
            << QByteArray("GET /dev/outbox?to=a@example.org HTTP/1.1\nHost: quorvel.example:PORT")
            << QByteArray() << 421 << QByteArray("MISDIRECTED_REQUEST");
        QTest::newRow("rebound name, page")
            << QByteArray("GET /account/reset?token=x HTTP/1.1\nHost: a.example") << QByteArray() << 421
            << QByteArray("MISDIRECTED_REQUEST");
        // The right address with the wrong port is still not this panel.
        QTest::newRow("another port") << QByteArray("GET /api/v1/plans HTTP/1.1\nHost: 127.0.0.1:1")
                                      << QByteArray() << 421 << QByteArray("MISDIRECTED_REQUEST");
        // HTTP/1.0 allows a request without Host, but the panel then cannot tell what name was
        // asked for and refuses.
        QTest::newRow("no Host") << QByteArray("GET /api/v1/plans HTTP/1.0") << QByteArray() << 421
                                 << QByteArray("MISDIRECTED_REQUEST");
        // The first Host is right, so looking at one header only would let this through.
        QTest::newRow("two Hosts") << QByteArray(
            "GET /api/v1/plans HTTP/1.1\nHost: 127.0.0.1:PORT\nHost: a.example")
                                   << QByteArray() << 421 << QByteArray("MISDIRECTED_REQUEST");
        QTest::newRow("localhost") << QByteArray("GET /api/v1/plans HTTP/1.1\nHost: LOCALHOST:PORT")
                                   << QByteArray() << 200 << QByteArray();
        // Only the name in the header is tested; the connection itself still goes to 127.0.0.1.
        QTest::newRow("[::1]") << QByteArray("GET /api/v1/plans HTTP/1.1\nHost: [::1]:PORT") << QByteArray()
                               << 200 << QByteArray();

        // 403 and not 401, so the request is turned away before the password is looked at.
        QTest::newRow("foreign Origin, sign-in") << login + json + "\nOrigin: http://quorvel.example" << wrong
                                                 << 403 << QByteArray("FOREIGN_ORIGIN");
        // Browsers send "null" for pages without a usable origin, such as sandboxed frames, so it
        // must not be read as no Origin.
        QTest::newRow("null Origin, sign-in")
            << login + json + "\nOrigin: null" << wrong << 403 << QByteArray("FOREIGN_ORIGIN");
        // Without an Origin the Referer decides where the post came from.
        QTest::newRow("foreign Referer, checkout")
            << QByteArray(
                   "POST /checkout/Q-1/pay HTTP/1.1\nHost: 127.0.0.1:PORT\nReferer: http://a.example/pay\n"
                   "Content-Type: application/x-www-form-urlencoded")
            << QByteArray("form=x") << 403 << QByteArray("FOREIGN_ORIGIN");
        // Same host, other port: to a browser that is a different origin, and the panel has to see
        // it the same way.
        QTest::newRow("foreign Origin, reset page")
            << QByteArray("POST /account/reset HTTP/1.1\nHost: 127.0.0.1:PORT\nOrigin: http://127.0.0.1:9\n"
                          "Content-Type: application/x-www-form-urlencoded")
            << QByteArray("token=x&password=12345678") << 403 << QByteArray("FOREIGN_ORIGIN");
        QTest::newRow("own Origin") << login + json + "\nOrigin: http://localhost:PORT" << wrong << 401
                                    << QByteArray("INVALID_CREDENTIALS");

        // A page can send text/plain and form bodies to another site without asking that site
        // first, so JSON under such a type is refused by its type alone.
        QTest::newRow("text/plain sign-in") << login + "Host: 127.0.0.1:PORT\nContent-Type: text/plain"
                                            << wrong << 415 << QByteArray("UNSUPPORTED_MEDIA_TYPE");
        QTest::newRow("form sign-up")
            << QByteArray("POST /api/v1/auth/register HTTP/1.1\nHost: 127.0.0.1:PORT\n"
                          "Content-Type: application/x-www-form-urlencoded")
            << QByteArray("email=a@example.org&password=12345678") << 415
            << QByteArray("UNSUPPORTED_MEDIA_TYPE");
        QTest::newRow("body without a type")
            << login + "Host: 127.0.0.1:PORT" << wrong << 415 << QByteArray("UNSUPPORTED_MEDIA_TYPE");
        // The type is compared without regard to case, and a parameter after it is ignored.
        QTest::newRow("JSON with a charset")
            << login + "Host: 127.0.0.1:PORT\nContent-Type: Application/JSON; charset=UTF-8" << wrong << 401
            << QByteArray("INVALID_CREDENTIALS");

        // "TOKEN" is filled in by the test function. These rows must be signed in, or 401 would
        // hide the answer about the nesting.
        const QByteArray telemetry =
            "POST /api/v1/telemetry/events HTTP/1.1\nAuthorization: Bearer TOKEN\n" + json;
        QTest::newRow("nested 10000 deep") << telemetry << nested(10000) << 400 << QByteArray("BAD_REQUEST");
        QTest::newRow("nested one past the limit")
            << telemetry << nested(61) << 400 << QByteArray("BAD_REQUEST");
        QTest::newRow("nested to the limit") << telemetry << nested(60) << 202 << QByteArray();

        // The length is announced but no body follows, so the 413 has to come from the header
        // alone; a panel that waited for the body would leave this row without an answer.
        QTest::newRow("body over the limit, not sent")
            << login + json + "\nContent-Length: 100000000" << QByteArray() << 413
            << QByteArray("PAYLOAD_TOO_LARGE");
        // 64 * 1024 + 1 = 65537 bytes is refused for its size, and the next row's 65536 gets
        // through to validation.
        QTest::newRow("body one byte over")
            << login + json << padded(64 * 1024 + 1) << 413 << QByteArray("PAYLOAD_TOO_LARGE");
        QTest::newRow("body at the limit")
            << login + json << padded(64 * 1024) << 422 << QByteArray("VALIDATION_FAILED");
        // The body is not empty, so the test function adds a Content-Length as well; the chunked
        // encoding must be refused all the same.
        QTest::newRow("chunked body") << login + json + "\nTransfer-Encoding: chunked"
                                      << QByteArray("0\r\n\r\n") << 411 << QByteArray("LENGTH_REQUIRED");
        QTest::newRow("two lengths") << login + json + "\nContent-Length: 5" << wrong << 400
                                     << QByteArray("BAD_REQUEST");
        QTest::newRow("head too long") << login + json + "\nX-Pad: " + QByteArray(20000, 'x') << wrong << 431
                                       << QByteArray("HEADERS_TOO_LARGE");
        // The address is required, so a request cannot list the mails of all accounts at once.
        QTest::newRow("outbox of everyone") << QByteArray("GET /dev/outbox HTTP/1.1\nHost: 127.0.0.1:PORT")
                                            << QByteArray() << 422 << QByteArray("VALIDATION_FAILED");
    }
    void refusesTheBrowserAndBadInput()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        // The port is chosen anew for each panel, so the table can only hold a placeholder.
        head.replace("PORT", QByteArray::number(m_panel->port()));
        if (head.contains("TOKEN"))
            head.replace("TOKEN", verifiedAccount(u"deep@example.org"_s).toLatin1());
        // Filled in only where the row does not bring its own length, since some rows are about
        // exactly that header.
        if (!head.contains("Content-Length") && !body.isEmpty())
            head += "\nContent-Length: " + QByteArray::number(body.size());
        const Answer answer = rawCall(m_panel->port(), head, body);
        // Shows the body on a mismatch, because its code tells which check answered first.
        QVERIFY2(answer.status == status, answer.body.constData());
        if (!code.isEmpty())
            QCOMPARE_JSON(answer.code(), code.toStdString());
        // The panel is still there, and nothing was signed up or paid on the way.
        QCOMPARE(call("GET", u"/api/v1/plans"_s).status, 200);
    }

    // A client may keep its connection open: every request on it is checked, not only the first.
    void keptAliveConnectionsAreCheckedEachTime()
    {
        // One socket for the whole test; with a new connection for each request the test would say
        // nothing about later requests.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_panel->port());
        QVERIFY(socket.waitForConnected(5000));
        // Ends in "\r\n" because exchange sends the text as it is, unlike rawCall, which turns
        // line feeds into line ends.
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(m_panel->port()) + "\r\n";
        const QByteArray body = R"({"email":"a@example.org","password":"wrong password"})";
        const QByteArray login = "POST /api/v1/auth/login HTTP/1.1\r\n" + host
                                 + "Content-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QCOMPARE(exchange(socket, login).status, 401);
        // A good request between two refused ones shows that a refusal neither closes the
        // connection nor carries over to the next request.
        QCOMPARE(exchange(socket, "GET /api/v1/plans HTTP/1.1\r\n" + host + "\r\n").status, 200);
        QCOMPARE(exchange(socket, login).status, 401);
        // Comes last because the announced 70000 bytes are never sent, so the connection cannot be
        // used for another request.
        QCOMPARE(exchange(socket, "POST /api/v1/auth/login HTTP/1.1\r\n" + host
                                      + "Content-Type: application/json\r\nContent-Length: 70000\r\n\r\n")
                     .status,
                 413);
    }

    // Wrong passwords hold one account, counted only after the check failed; requests refused before
    // any check count for nothing; sign-ups from this machine are not one shared allowance.
    void lockoutIsPerAccount()
    {
        verifiedAccount(u"held@example.org"_s);
        verifiedAccount(u"free@example.org"_s, u"install-b"_s);
        const QByteArray wrong = R"({"email":"held@example.org","password":"wrong password"})";
        // Eight is more than the five wrong passwords that hold the account in accountJourney, so
        // counting these refusals would make the sign-in below fail.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(call("POST", u"/api/v1/auth/login"_s, std::nullopt, {}, {{"Content-Type", "text/plain"}},
                          wrong)
                         .status,
                     415);
        QVERIFY(!login(u"held@example.org"_s, u"install-a"_s).isEmpty());
        // The full allowance is still there after the successful sign-in, and each try within it
        // must answer 401 and not 429.
        for (int i = 0; i < PanelContext::LoginAttempts; ++i)
            QCOMPARE(call("POST", u"/api/v1/auth/login"_s, std::nullopt, {}, {}, wrong).status, 401);
        // The right password is refused too, or the hold could be used to find out which guess was
        // right.
        QCOMPARE(call("POST", u"/api/v1/auth/login"_s,
                      PanelJson{{"email", "held@example.org"}, {"password", "correct horse"}})
                     .status,
                 429);
        // Same machine, same moment, other account: it must not share the hold.
        QVERIFY(!login(u"free@example.org"_s, u"install-b"_s).isEmpty());

        // Twelve sign-ups in a row from one address, each with a new email, must all succeed.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(call("POST", u"/api/v1/auth/register"_s,
                          PanelJson{{"email", u"many%1@example.org"_s.arg(i).toStdString()},
                                    {"password", "correct horse"}})
                         .status,
                     201);
    }

    // Password checks run off the event loop: while sign-ins wait for theirs, other requests are
    // answered. The checks are held on the hashing threads until the plans have been answered; a panel
    // that checked on its own thread would answer nothing until the hold gave up.
    void signInsDoNotHoldUpOtherRequests()
    {
        // Starts at zero, so each password check blocks until the test releases it or 20 s have
        // passed.
        QSemaphore held;
        // The function refers to the local semaphore, so it is taken out again before the test
        // ends.
        m_panel->context().setPasswordWorkHold([&held] { held.tryAcquire(1, 20000); });
        const quint16 port = m_panel->port();
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        std::vector<std::unique_ptr<QTcpSocket>> logins;
        for (int i = 0; i < 4; ++i) {
            // A different address for each socket keeps the per-account allowance out of this
            // test.
            const QByteArray body = "{\"email\":\"nobody" + QByteArray::number(i)
                                    + "@example.org\",\"password\":\"wrong password\"}";
            logins.push_back(std::make_unique<QTcpSocket>());
            logins.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            QVERIFY(logins.back()->waitForConnected(5000));
            // Only queued here; the bytes go out when the event loop runs, at the latest while the
            // plans are waited for.
            logins.back()->write("POST /api/v1/auth/login HTTP/1.1\r\n" + host
                                 + "Content-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
        QTcpSocket plans;
        plans.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        QVERIFY(plans.waitForConnected(5000));
        QCOMPARE(exchange(plans, "GET /api/v1/plans HTTP/1.1\r\n" + host + "\r\n").status, 200);
        // No sign-in may have been answered yet. If one had, the hold did not work and the plans
        // would prove nothing.
        for (const auto &socket : logins)
            QCOMPARE(socket->bytesAvailable(), qint64(0));
        // One permit for each waiting check, so that they can all finish.
        held.release(int(logins.size()));
        // The requests were written above; the empty request only waits for the answer.
        for (const auto &socket : logins)
            QCOMPARE(exchange(*socket, {}).status, 401);
        m_panel->context().setPasswordWorkHold({});
    }

    // Checks under way count against an account's allowance: guesses sent in parallel get no more tries
    // than guesses sent one by one.
    void parallelGuessesGetNoMoreTries()
    {
        verifiedAccount(u"burst@example.org"_s);
        const quint16 port = m_panel->port();
        const QByteArray body = R"({"email":"burst@example.org","password":"wrong password"})";
        const QByteArray login =
            "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n\r\n" + body;
        std::vector<std::unique_ptr<QTcpSocket>> guesses;
        // Three more than the allowance, all written before any answer is read, so the checks
        // overlap.
        for (int i = 0; i < PanelContext::LoginAttempts + 3; ++i) {
            guesses.push_back(std::make_unique<QTcpSocket>());
            guesses.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            QVERIFY(guesses.back()->waitForConnected(5000));
            guesses.back()->write(login);
        }
        // Counts answers by status because it does not matter which guess gets which. A socket
        // without an answer counts under 0 and leaves the other figures short.
        QMap<int, int> statuses;
        for (const auto &socket : guesses)
            ++statuses[exchange(*socket, {}).status];
        // Exactly the allowance reaches the password check; a panel that counted only finished
        // failures would let more through.
        QCOMPARE(statuses.value(401), PanelContext::LoginAttempts);
        QCOMPARE(statuses.value(429), 3);
    }

    // The reset page's form carries its token; without it (a form posted from another page) nothing
    // changes.
    void resetPageCarriesItsToken()
    {
        verifiedAccount(u"page@example.org"_s);
        QCOMPARE(
            call("POST", u"/api/v1/auth/password/forgot"_s, PanelJson{{"email", "page@example.org"}}).status,
            200);
        // The newest message is the reset mail, sent after the verification code.
        const QString link = QString::fromStdString(
            Answer::text(m_panel->context().outbox().messages(u"page@example.org"_s).back(), "link"));
        const QByteArray token = QUrlQuery(QUrl(link)).queryItemValue(u"token"_s).toLatin1();
        const QString form = formToken(call("GET", link).body);
        QVERIFY(!form.isEmpty());
        // Neither post has an Origin or Referer, so the form token alone decides between 403 and
        // 200.
        const QList<QPair<QByteArray, QByteArray>> formPost = {
            {"Content-Type", "application/x-www-form-urlencoded"}};
        // In a form body "+" stands for a space, so the new password is "a new horse".
        const QByteArray fields = "token=" + token + "&password=a+new+horse";
        // The refusal must not use up the reset token: the next post sends the same one and
        // succeeds.
        QCOMPARE(call("POST", u"/account/reset"_s, std::nullopt, {}, formPost, fields).status, 403);
        QCOMPARE(
            call("POST", u"/account/reset"_s, std::nullopt, {}, formPost, fields + "&form=" + form.toLatin1())
                .status,
            200);
        // The helper signs in with the old password, so an empty token shows that the reset took
        // effect.
        QVERIFY(login(u"page@example.org"_s, u"install-a"_s).isEmpty());
    }

    // A second panel on the same state stops before it touches anything; the state is the owner's only.
    void stateDirectoryIsGuarded()
    {
        const QString token = verifiedAccount(u"first@example.org"_s);
        QCOMPARE(call("POST", u"/api/v1/vpn/tunnel"_s, PanelJson{{"serverId", "de-fra"}}, token).status, 201);
        // Same directory as the panel that is still running, which is the conflict under test.
        PanelConfig config = m_config;
        PanelServer second(config, nullptr, /*quiet=*/true);
        // Construction goes through; the refusal comes from start().
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, second.start());
        QCOMPARE(m_lab.count(), 1);
        // The second panel was given no lab, and a panel that loads the state without one drops
        // its tunnels. A living tunnel therefore shows that it stopped before it got that far.
        QCOMPARE(call("POST", u"/api/v1/vpn/tunnel/heartbeat"_s, PanelJson::object(), token).status, 200);

        // Permission bits only, without the file type. -1 for a file that is not there, so a
        // missing file fails the comparison.
        const auto mode = [this](const char *name) {
            struct stat status = {};
            const QByteArray path = QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
            return ::stat(path.constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
        };
        QCOMPARE(mode("."), 0700);
        // The -wal and -shm files exist only while SQLite has the database open, so this has to
        // run with the panel up. They hold the same data as the main file and need the same mode.
        for (const char *name : {"panel.sqlite", "panel.sqlite-wal", "panel.sqlite-shm"})
            QCOMPARE(mode(name), 0600);

        // A directory others can open that holds someone else's files is refused, not changed.
        QTemporaryDir shared;
        // Opening creates the file and the temporary object closes it at once; an empty file is
        // enough to make the directory someone else's.
        QVERIFY(QFile(shared.filePath(u"notes.txt"_s)).open(QIODevice::WriteOnly));
        // The mode is 0705: others can list the directory and enter it.
        QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
        PanelConfig elsewhere = m_config;
        elsewhere.dataDirectory = shared.path();
        PanelServer third(elsewhere, nullptr, /*quiet=*/true);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, third.start());
        // Others can still read it, so the panel did not tighten rights on a directory that was
        // not its own.
        QVERIFY(QFileInfo(shared.path()).permissions().testFlag(QFile::ReadOther));
        QVERIFY(!QFileInfo::exists(shared.filePath(u"panel.sqlite"_s)));
    }

    // What the console shows of a mail: the code, a reset link with its token's middle masked, and no
    // control characters from whatever address was typed.
    void consoleShowsMailSafely()
    {
        // The address holds an escape sequence that clears a terminal and a bell character;
        // printed raw, they would act on the console instead of showing.
        const QString code = Outbox::consoleLine(
            {u"verification"_s, u"a\x1b[2J@example.org\x07"_s, {}, u"123456"_s, {}, {}}, 15);
        QVERIFY2(code.contains(u"123456"_s), qPrintable(code));
        // Looks at the whole line and not only at the address, so a control character from
        // anywhere fails.
        for (const QChar c : code)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(code));

        const QString token = u"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcd"_s;
        const QString reset = Outbox::consoleLine({u"reset"_s,
                                                   u"a@example.org"_s,
                                                   {},
                                                   {},
                                                   u"http://127.0.0.1:8077/account/reset?token="_s + token,
                                                   {}},
                                                  60);
        // The middle is the token without its first and last four characters, here 42 - 8 = 34.
        // Those ends may show, but the stretch between them must not.
        QVERIFY2(!reset.contains(token.mid(4, token.size() - 8)), qPrintable(reset));
        // The masked link cannot be used, so the line has to say where the whole mail can be read.
        QVERIFY2(reset.contains(u"/dev/outbox?to=a@example.org"_s), qPrintable(reset));
    }

    // The exit's outside services, read by the client's own network-information reader and speed-test
    // client.
    void exitServicesSpeakTheClientsShapes()
    {
        // Has to outlive the client set up next, so it is declared first.
        ScratchStore store;
        useTestApiClient(m_base);
        // Runs when the test is left in whatever way, a failed check included, so the shared
        // locator does not carry this client into the next test. It also runs before the store is
        // destroyed.
        const auto dropClient = qScopeGuard([] { ServiceLocator::instance().reset(); });
        // The lookup answer is built from the exit's own description, so the figures below follow
        // from the id and the public address given here.
        ExitService service(*ExitService::lookupFor(PanelJson{
                                {"kind", "exit"}, {"id", "jp-tyo"}, {"publicAddress", "10.77.103.2"}}),
                            0);
        // Port 0 again: the system chooses, and the base address is made from the answer.
        const quint16 port = service.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QVERIFY(port != 0);
        const QString base = u"http://127.0.0.1:%1"_s.arg(port);

        const Result<NetworkInfoEntity> info =
            waitForTask(NetworkInfoRemoteDatasourceImpl(base).getNetworkInfo());
        // failure() is asked only if there is one, so the message expression does no harm on
        // success.
        QVERIFY2(!info.isFailure(), info.isFailure() ? qPrintable(info.failure().message()) : "");
        // The exit's public address from its description, not the loopback address this request
        // really came from.
        QCOMPARE(info.value().query.value_or(QString()), u"10.77.103.2"_s);
        QCOMPARE(info.value().city.value_or(QString()), u"Tokyo"_s);
        QCOMPARE(info.value().countryCode.value_or(QString()), u"JP"_s);
        QCOMPARE(info.value().isp.value_or(QString()), u"Quorvel Lab Tokyo"_s);

        SpeedTestHttpClient client;
        // Assigned and not added up: the callback reports the running total, so its last value
        // must be the full size.
        qint64 seen = 0;
        // Checks the size twice, as the returned total and as the last progress report.
        QCOMPARE(waitForTask(client.download(QUrl(base + u"/__down?bytes=3000000"_s),
                                             [&seen](qint64 n) { seen = n; })),
                 qint64(3000000));
        QCOMPARE(seen, qint64(3000000));
        // The upload reports its progress the same way, and its last report must cover all
        // 2'000'000 bytes.
        waitForTask(client.upload(QUrl(base + u"/__up"_s), 2000000, [&seen](qint64 n) { seen = n; }));
        QCOMPARE(seen, qint64(2000000));
        // The address is absolute, so call sends this to the exit service and not to the panel.
        QCOMPARE(call("HEAD", base + u"/generate_204"_s).status, 204);
        // A size far beyond any speed test is refused outright instead of being streamed.
        QCOMPARE(call("GET", base + u"/__down?bytes=999999999999"_s).status, 400);
        // The upload has a bound of its own; the services answer only their own address.
        QCOMPARE(
            rawCall(port, "POST /__up HTTP/1.1\nHost: 127.0.0.1:" + QByteArray::number(port)
                              + "\nContent-Length: " + QByteArray::number(ExitService::MaxUploadBytes + 1))
                .status,
            413);
        // The service checks the Host header as the panel does, with the same 421.
        QCOMPARE(rawCall(port, "GET / HTTP/1.1\nHost: quorvel.example:" + QByteArray::number(port)).status,
                 421);
    }
};

QTEST_GUILESS_MAIN(TestQuorvelPanel)
#include "tst_quorvel_panel.moc"
