#pragma once

#include "core/network/http_headers.h"
#include "core/utils/json.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>

/// One scripted answer.
struct FakeReply
{
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    /// Milliseconds to wait before answering.
    int delayMs = 0;

    /// A JSON body with "Content-Type: application/json".
    static FakeReply json(int status, const Json &body, HttpHeaders headers = {});
    /// A plain-text body with "Content-Type: text/plain".
    static FakeReply text(int status, const QByteArray &body, HttpHeaders headers = {});
    FakeReply &withHeader(const QByteArray &name, const QByteArray &value);
    FakeReply &after(int milliseconds);
};

/// One request as the fake panel received it.
struct FakeRequest
{
    QString method;
    QString path;
    QUrlQuery query;
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const { return Headers::value(headers, name); }
    /// The body parsed as JSON (a discarded value when it is not JSON).
    Json json() const;
};

/// An in-process HTTP server on 127.0.0.1 with a system-assigned port that stands in for the panel (and
/// for the outside services): answers are scripted per method and path, and every request is logged.
///
/// Matching: queued answers (`enqueue`) for a method and path are used once each, in order; then the
/// standing answer (`on`) for that method and path; unscripted requests get 404 {"message": "No
/// scripted answer"}. The path is compared without the query, percent-encoding kept as sent.
class FakePanel : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    FakePanel();
    /// Listens on `address` instead of 127.0.0.1 (benchmarks serve a network namespace lab).
    explicit FakePanel(const QHostAddress &address);
    ~FakePanel() override;

    /// "http://<address>:<port>" (127.0.0.1 by default); hand it to an `ApiClient`.
    QString baseUrl() const;
    quint16 port() const { return m_port; }

    /// The standing answer for `method` `path` (replaces an earlier one).
    void on(const QString &method, const QString &path, FakeReply reply);
    void on(const QString &method, const QString &path, Handler handler);
    /// An answer used once, before the standing one.
    void enqueue(const QString &method, const QString &path, FakeReply reply);

    /// Every request received, in order.
    const QList<FakeRequest> &requests() const { return m_requests; }
    /// The requests for `method` `path`, in order.
    QList<FakeRequest> requests(const QString &method, const QString &path) const;
    int count(const QString &method, const QString &path) const { return int(requests(method, path).size()); }
    /// Spins the event loop until at least `n` requests arrived in all or `timeoutMs` passed.
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    /// Forgets the log and every script.
    void reset();

Q_SIGNALS:
    void requestReceived(const FakeRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    FakeReply answerFor(const FakeRequest &request);
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const FakeRequest &logged,
                 const FakeReply &reply);

    QHostAddress m_address;
    quint16 m_port = 0;
    QList<FakeRequest> m_requests;
    std::map<QString, Handler> m_standing;
    std::map<QString, QList<FakeReply>> m_queued;
};
