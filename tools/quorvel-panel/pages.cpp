/*
 * Registers the panel's HTML pages and development endpoints on the HTTP server. The handlers
 * reach the shared panel state through one captured context pointer, so the context must outlive
 * the server's routes. A password reset runs through two routes: GET renders a form holding the
 * mailed token and a page token derived from it, and POST checks the page token, then the reset
 * itself, then has the password hashed before applying it. The challenge page and the development
 * endpoints answer with the same 404 when they are switched off or asked for from elsewhere.
 */
#include "pages.h"

#include "auth_routes.h"
#include "panel_context.h"
#include "panel_crypto.h"

#include <QHttpServer>
#include <QUrl>
#include <QUrlQuery>

using Method = QHttpServerRequest::Method;

namespace Pages {

namespace {

QHttpServerResponse notFound()
{
    return Http::error(Http::Status::NotFound, QStringLiteral("NOT_FOUND"), QStringLiteral("Nothing here."));
}

// Serves both the first display and each retry: without a problem text the red line is left out,
// and after a refusal the same token goes back into the form so the user can correct the password.
QHttpServerResponse resetForm(const PanelContext &context, const QString &token, const QString &problem = {})
{
    QString html;
    if (!problem.isEmpty())
        html += QStringLiteral("<p style=\"color:#b3261e\">%1</p>").arg(Http::escape(problem));
    // The text is raw markup, so both values are escaped before they enter the attributes. They
    // are passed in one arg() call, which replaces %1 and %2 in a single pass; with two chained
    // calls, a token containing "%2" would have the page token written into it. The page token is
    // made for the pair "reset" and token, the same pair the POST handler checks.
    html += QStringLiteral(
                "<p>Choose a new password of at least 8 characters. Every device signed in to this "
                "account will be signed out.</p><form method=\"post\" action=\"/account/reset\" "
                "style=\"display:block\"><input type=\"hidden\" name=\"token\" value=\"%1\">"
                "<input type=\"hidden\" name=\"form\" value=\"%2\">"
                "<input type=\"password\" name=\"password\" minlength=\"8\" autocomplete=\"new-password\" "
                "placeholder=\"New password\" required><p><button class=\"pay\" type=\"submit\">Set "
                "password</button></p></form>")
                .arg(Http::escape(token), Http::escape(context.pageToken(QStringLiteral("reset"), token)));
    return Http::page(QStringLiteral("Reset your password"), html);
}

/// The challenge's return address must be the client's own loopback listener.
bool loopbackReturn(const QUrl &url)
{
    // The whole host is compared, so a longer name that merely begins with localhost fails, as
    // does the IPv6 loopback address. Port and path are left free, because the client chooses
    // where it listens.
    return url.isValid() && url.scheme() == QLatin1String("http")
           && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

} // namespace

void install(QHttpServer &server, PanelContext &context, std::function<Json()> labDescription)
{
    PanelContext *ctx = &context;
    server.route("/", Method::Get, [] {
        return Http::page(
            QStringLiteral("Quorvel local panel"),
            QStringLiteral("<p>This panel serves the Quorvel client on this computer. Mailed codes "
                           "and links are printed on its console.</p><p>Demo coupon: "
                           "<code>DEMO50</code> (50&nbsp;% off).</p>"));
    });
    server.route("/legal/privacy", Method::Get, [] {
        return Http::page(
            QStringLiteral("Privacy"),
            QStringLiteral("<p>This local panel keeps your account, devices and events in a database "
                           "on this computer only. Nothing leaves it.</p>"));
    });
    server.route("/legal/terms", Method::Get, [] {
        return Http::page(
            QStringLiteral("Terms"),
            QStringLiteral("<p>A demonstration panel: no service is sold and nothing is charged.</p>"));
    });
    server.route("/account/reset", Method::Get, [ctx](const QHttpServerRequest &request) {
        // The token is not checked here; even a missing one gives a form, and the POST handler
        // decides whether it can be used.
        return resetForm(*ctx, request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    });
    server.route("/account/reset", Method::Post,
                 [ctx](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     ctx->answer(std::move(responder), [&]() -> PanelContext::Step {
                         const QString token = Http::formValue(request.body(), QStringLiteral("token"));
                         const QString password = Http::formValue(request.body(), QStringLiteral("password"));
                         // The page token must belong to this very reset token. A mismatch ends
                         // the request with 403 before the password is looked at or hashed.
                         if (!ctx->pageTokenValid(QStringLiteral("reset"), token,
                                                  Http::formValue(request.body(), QStringLiteral("form"))))
                             return Http::page(QStringLiteral("Reset your password"),
                                               QStringLiteral("<p>Open the link from the email again.</p>"),
                                               Http::Status::Forbidden);
                         // Asked before the hashing step, so a request that is already known to
                         // fail does not cost a password hash.
                         if (const QString problem = AuthRoutes::resetProblem(*ctx, token, password);
                             !problem.isEmpty())
                             return resetForm(*ctx, token, problem);
                         // The work comes in two steps: the first function makes the hash from the
                         // password alone, the second receives that hash and changes the account.
                         // Both capture copies, because token and password are locals that are
                         // gone once this lambda has returned.
                         return PanelContext::PasswordWork{
                             [password] { return AuthRoutes::hashed(PanelCrypto::hashPassword(password)); },
                             [ctx, token](const QVariant &result) {
                                 // The reset can still be refused at this point, although the
                                 // earlier check passed, so the answer has to be looked at again
                                 // before success is reported.
                                 const QString problem =
                                     AuthRoutes::applyReset(*ctx, token, AuthRoutes::hashOf(result));
                                 if (!problem.isEmpty())
                                     return resetForm(*ctx, token, problem);
                                 return Http::page(
                                     QStringLiteral("Password changed"),
                                     QStringLiteral("<p>Sign in to Quorvel with your new password.</p>"));
                             }};
                     });
                 });
    server.route("/attest/challenge", Method::Get, [ctx](const QHttpServerRequest &request) {
        if (!ctx->config().attestation)
            return notFound();
        const QUrl back(request.query().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        const QString state = request.query().queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        // A state of 256 characters passes and one of 257 does not. The checks come before
        // issueChallengeToken, so a refused request is never issued a token.
        if (!loopbackReturn(back) || state.isEmpty() || state.size() > 256)
            return Http::page(QStringLiteral("Check failed"),
                              QStringLiteral("<p>Start again from Quorvel.</p>"), Http::Status::BadRequest);
        QUrl target = back;
        // Starting from the return address's own query keeps its parameters: "?a=1" becomes
        // "?a=1&token=…&state=…".
        QUrlQuery query(target);
        query.addQueryItem(QStringLiteral("token"), ctx->issueChallengeToken());
        query.addQueryItem(QStringLiteral("state"), state);
        target.setQuery(query);
        return Http::page(
            QStringLiteral("One quick check"),
            QStringLiteral("<p>Confirm that a person is signing up.</p><p><a href=\"%1\"><button "
                           "class=\"pay\" type=\"button\">I am a person</button></a></p>")
                .arg(Http::escape(target.toString(QUrl::FullyEncoded))));
    });
    server.route("/dev/outbox", Method::Get, [ctx](const QHttpServerRequest &request) {
        if (!Http::fromLoopback(request))
            return notFound();
        // One mailbox at a time, named by whoever asks: never a list of everyone's codes and links.
        const QString to = request.query().queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).trimmed();
        // Outbox::messages takes an empty address as "all of them", so this test must stay ahead
        // of the call. Trimming first means that a value of blanks is refused too.
        if (to.isEmpty())
            return Http::validation({{"to", "Name the address whose messages you want (?to=)."}});
        return Http::data(ctx->outbox().messages(to));
    });
    server.route("/dev/lab", Method::Get, [labDescription](const QHttpServerRequest &request) {
        if (!Http::fromLoopback(request))
            return notFound();
        // Called anew for each request, so the answer follows the lab's present state. The
        // function given to install must not be empty, as calling an empty std::function throws.
        return Http::data(labDescription());
    });
}

} // namespace Pages
