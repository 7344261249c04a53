/*
 * Decides from the headers, method and path whether a request may reach the routes at all.
 * `install` registers one rule whose match test is `refusal` itself, so a refused request is
 * answered there and any other falls through to later routes. `refusal` checks Host, then the
 * sending page, then the content type, and the first failure decides the answer. Hosts are
 * compared as lower-case "host:port" text, so the policy's entries and the helpers here must
 * produce the same form.
 */
#include "request_gate.h"

#include "http_util.h"

#include <QHttpServer>
#include <QHttpServerRouterRule>
#include <QUrl>

namespace RequestGate {

namespace {

using Method = QHttpServerRequest::Method;

/// A rule that matches exactly the requests the gate refuses, so it answers those and lets every other
/// request fall through to the routes after it.
class GateRule : public QHttpServerRouterRule
{
public:
    // The base class needs a path pattern, but the overridden `matches` ignores it, so the rule
    // applies to every path.
    GateRule(std::function<bool(const QHttpServerRequest &)> refuses, RouterHandler handler)
        : QHttpServerRouterRule(QStringLiteral("/"), std::move(handler))
        , m_refuses(std::move(refuses))
    {
    }

protected:
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *) const override
    {
        return m_refuses(request);
    }

private:
    std::function<bool(const QHttpServerRequest &)> m_refuses;
};

QList<QByteArray> headerValues(const QHttpServerRequest &request, const QByteArray &name)
{
    // Repeated headers are kept as separate values, so that a caller can refuse a request that
    // sends two of them.
    QList<QByteArray> values;
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value.trimmed());
    }
    return values;
}

/// The "host:port" an Origin or Referer names, in lower case; empty when it is not an http address.
QString authorityOf(const QByteArray &address)
{
    const QUrl url(QString::fromLatin1(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return {};
    QHostAddress literal;
    // `QUrl::host` returns an IPv6 address without its brackets. They are put back so that "::1"
    // on port 8080 becomes "[::1]:8080", the form `loopbackHosts` and `hostOf` use.
    const QString host = literal.setAddress(url.host()) && literal.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                             : url.host();
    return (host + QLatin1Char(':') + QString::number(url.port(80))).toLower();
}

bool changesState(const QHttpServerRequest &request)
{
    // The methods are bit flags, so one mask tests all three. A method outside the mask, including
    // an unknown one, counts as changing state.
    return !(request.method() & (Method::Get | Method::Head | Method::Options));
}

} // namespace

QStringList loopbackHosts(quint16 port)
{
    const QString suffix = QLatin1Char(':') + QString::number(port);
    return {QStringLiteral("127.0.0.1") + suffix, QStringLiteral("localhost") + suffix,
            QStringLiteral("[::1]") + suffix};
}

QString hostOf(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return (host + QLatin1Char(':') + QString::number(port)).toLower();
}

std::optional<QHttpServerResponse> refusal(const QHttpServerRequest &request, const RequestPolicy &policy)
{
    const QList<QByteArray> hosts = headerValues(request, "Host");
    // A missing Host and a repeated one both fail the count, so `constFirst` is read only when
    // exactly one value exists.
    if (hosts.size() != 1 || !policy.hosts.contains(QString::fromLatin1(hosts.constFirst()).toLower()))
        return Http::error(Http::Status::MisdirectedRequest, QStringLiteral("MISDIRECTED_REQUEST"),
                           QStringLiteral("This server answers only at its own address."));

    if (changesState(request)) {
        const QList<QByteArray> origins = headerValues(request, "Origin");
        const QList<QByteArray> referers = headerValues(request, "Referer");
        // A browser sends "Origin: null" from sandboxed frames and some redirects: never ours.
        const QList<QByteArray> &claimed = origins.isEmpty() ? referers : origins;
        // Every value must name this server; one foreign value among several is enough to refuse.
        // A request with neither header skips the loop and passes, as from a command-line client
        // that sends no Origin.
        for (const QByteArray &value : claimed) {
            if (!policy.hosts.contains(authorityOf(value)))
                return Http::error(Http::Status::Forbidden, QStringLiteral("FOREIGN_ORIGIN"),
                                   QStringLiteral("Requests from other sites are not accepted here."));
        }
    }

    if (!policy.jsonPathPrefix.isEmpty() && request.url().path().toUtf8().startsWith(policy.jsonPathPrefix)) {
        const QList<QByteArray> types = headerValues(request, "Content-Type");
        // A request with neither body nor type passes, so an empty POST needs no header. For the
        // rest, the text before the first ";" is compared: "Application/JSON; charset=UTF-8"
        // becomes "application/json".
        if (!request.body().isEmpty() || !types.isEmpty()) {
            const bool json =
                types.size() == 1
                && types.constFirst().split(';').constFirst().trimmed().toLower() == "application/json";
            if (!json)
                return Http::error(Http::Status::UnsupportedMediaType,
                                   QStringLiteral("UNSUPPORTED_MEDIA_TYPE"),
                                   QStringLiteral("Send the request body as application/json."));
        }
    }
    return std::nullopt;
}

void install(QHttpServer &server, std::function<RequestPolicy()> policy)
{
    // A rule's match can only say yes or no, so `refusal` runs once here to decide and again in
    // the handler to build the answer. The policy is read each time and could differ between the
    // two, which is why the handler has a fallback for an empty result.
    const auto refuses = [policy](const QHttpServerRequest &request) {
        return refusal(request, policy()).has_value();
    };
    server.route<GateRule>(refuses, [policy](const QHttpServerRequest &request) {
        std::optional<QHttpServerResponse> answer = refusal(request, policy());
        return answer ? std::move(*answer)
                      : Http::error(Http::Status::InternalServerError, QStringLiteral("INTERNAL"),
                                    QStringLiteral("The request was refused and then was not."));
    });
}

quint16 listen(QHttpServer &server, const QHostAddress &address, quint16 port, const BodyLimits &limits)
{
    // The server is the parent and owns the listener; when listening fails it is deleted at once,
    // so failed tries do not pile up. Listening has to come before `bind`, which expects a
    // listening socket, and arming follows the bind. The port is read back from the socket because
    // a request for port 0 lets the system choose one.
    auto *tcp = new GuardedTcpServer(limits, &server);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    server.bind(tcp);
    tcp->armAfterBind();
    return tcp->serverPort();
}

} // namespace RequestGate
