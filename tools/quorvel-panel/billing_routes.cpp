/*
 * Turns a plan and an optional coupon into a price, stores it as a pending order, and lets the
 * order leave that state through a small HTML page. The JSON handlers and the page meet in the
 * orders table: checkout writes the row, checkoutPage shows it or passes it to pay, and
 * orderStatus reads back the outcome. An order moves from pending to paid or canceled, and both
 * moves test for pending first. Amounts stay integers in minor units, and the row keeps its own
 * copy, so a later catalogue change does not reprice an order.
 */
#include "billing_routes.h"

#include "catalogue.h"
#include "panel_clock.h"
#include "panel_context.h"
#include "panel_crypto.h"

#include <QHttpServer>

using Method = QHttpServerRequest::Method;

namespace BillingRoutes {

namespace {

// Amounts in minor units, so 999 means 9.99. priceOf fills it and keeps total equal to subtotal
// minus discount.
struct Price
{
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;
};

// A null coupon means full price. Adding 50 before dividing by 100 rounds the discount to the
// nearest minor unit, halves upwards: 999 at 50 percent gives (49950 + 50) / 100 = 500 off and a
// total of 499. The total comes from subtraction, not from a second rounding, so the three figures
// agree.
Price priceOf(const Plan &plan, const Coupon *coupon)
{
    Price price;
    price.subtotal = plan.amountMinor;
    price.discount = coupon ? (plan.amountMinor * coupon->percentOff + 50) / 100 : 0;
    price.total = price.subtotal - price.discount;
    return price;
}

Json amountJson(const Price &price, const QString &currency)
{
    return Json{{"subtotalMinor", price.subtotal},
                {"discountMinor", price.discount},
                {"totalMinor", price.total},
                {"currency", currency.toStdString()}};
}

// For display on the checkout page: 499 becomes $4.99 in USD, or 4.99 EUR if the currency were
// EUR. The double appears only here, after the integer arithmetic is done.
QString money(qint64 minor, const QString &currency)
{
    const QString amount = QString::number(double(minor) / 100.0, 'f', 2);
    return currency == QLatin1String("USD") ? QLatin1Char('$') + amount
                                            : amount + QLatin1Char(' ') + currency;
}

/// The plan and coupon of a quote or checkout body; on a problem, the 422 to answer.
std::optional<QHttpServerResponse> readChoice(const Json &body, const Plan *&plan, const Coupon *&coupon)
{
    // A missing code becomes an empty string, which matches no plan, so absent and unknown codes
    // end in the same error. Both outputs point into the catalogue's static tables and are not
    // owned by the caller.
    plan = Catalogue::findPlan(Http::text(body, "planCode").value_or(QString()));
    coupon = nullptr;
    Http::FieldErrors errors;
    if (!plan)
        errors.emplace_back("planCode", "Choose one of the plans on offer.");
    // An absent, null, non-string or blank coupon counts as no coupon. Text that matches nothing
    // is an error, reported together with a bad plan instead of after it.
    if (const auto it = body.find("couponCode"); it != body.end() && !it->is_null()) {
        const QString code = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        if (!code.trimmed().isEmpty()) {
            coupon = Catalogue::findCoupon(code);
            if (!coupon)
                errors.emplace_back("couponCode", "This code is not valid.");
        }
    }
    if (!errors.empty())
        return Http::validation(errors);
    // From here plan is non-null, and callers dereference it unchecked; coupon may still be null.
    return std::nullopt;
}

QHttpServerResponse badBody()
{
    return Http::error(Http::Status::BadRequest, QStringLiteral("BAD_REQUEST"), Http::badBodyMessage());
}

// Stores nothing, but uses the same readChoice and priceOf as checkout, so an order gets the
// quoted amount as long as the catalogue is unchanged.
QHttpServerResponse quote(PanelContext &, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const Plan *plan = nullptr;
    const Coupon *coupon = nullptr;
    if (auto problem = readChoice(*body, plan, coupon))
        return std::move(*problem);
    Json answer = {{"planCode", plan->code.toStdString()},
                   {"amount", amountJson(priceOf(*plan, coupon), plan->currency)}};
    if (coupon)
        answer["coupon"] = Json{{"code", coupon->code.toStdString()}, {"percentOff", coupon->percentOff}};
    return Http::data(answer);
}

// Uses the amounts stored with the order instead of calling priceOf again, under the same keys as
// amountJson, so a client can read quotes and orders alike.
Json orderJson(const Database::Row &row)
{
    return Json{
        {"number", row.value(QStringLiteral("number")).toString().toStdString()},
        {"status", row.value(QStringLiteral("status")).toString().toStdString()},
        {"planCode", row.value(QStringLiteral("plan_code")).toString().toStdString()},
        {"amount",
         {{"subtotalMinor", row.value(QStringLiteral("subtotal_minor")).toLongLong()},
          {"discountMinor", row.value(QStringLiteral("discount_minor")).toLongLong()},
          {"totalMinor", row.value(QStringLiteral("total_minor")).toLongLong()},
          {"currency", row.value(QStringLiteral("currency")).toString().toStdString()}}},
        {"createdAt", row.value(QStringLiteral("created_at")).toString().toStdString()},
        {"updatedAt", row.value(QStringLiteral("updated_at")).toString().toStdString()},
    };
}

// Every check that can refuse the request comes before the insert, so a rejected checkout leaves
// no row behind. The new order grants nothing until pay runs.
QHttpServerResponse checkout(PanelContext &context, const QHttpServerRequest &request, const Caller &caller)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    if (!context.emailVerified(caller.userId))
        return Http::error(Http::Status::Forbidden, QStringLiteral("EMAIL_NOT_VERIFIED"),
                           QStringLiteral("Confirm your email address before buying."));
    const Plan *plan = nullptr;
    const Coupon *coupon = nullptr;
    if (auto problem = readChoice(*body, plan, coupon))
        return std::move(*problem);
    if (const auto gateway = Http::text(*body, "gateway"); gateway && *gateway != QLatin1String("stripe"))
        return Http::validation({{"gateway", "Only card payment is offered here."}});

    // The price comes from the catalogue; amounts in the request body are not read.
    const Price price = priceOf(*plan, coupon);
    // The number is also the key of the payment page, so it is long and random.
    const QString number = QStringLiteral("QV-") + PanelCrypto::randomToken(12);
    const QString now = PanelClock::nowText();
    // Without a coupon the column holds NULL, not an empty string.
    context.db().execute(
        QStringLiteral("INSERT INTO orders (number, user_id, plan_code, coupon_code, subtotal_minor, "
                       "discount_minor, total_minor, currency, status, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?)"),
        {number, caller.userId, plan->code, coupon ? QVariant(coupon->code) : QVariant(), price.subtotal,
         price.discount, price.total, plan->currency, now, now});
    // Reading the row back lets orderJson build this answer just as it does for orderStatus. The
    // dereference below relies on the insert above having stored this number.
    const auto row =
        context.db().selectOne(QStringLiteral("SELECT * FROM orders WHERE number = ?"), {number});
    return Http::data(
        Json{{"order", orderJson(*row)},
             {"redirectUrl",
              (context.config().publicUrl + QStringLiteral("/checkout/") + number).toStdString()}},
        Http::Status::Created);
}

QHttpServerResponse orderStatus(PanelContext &context, const QString &number, const Caller &caller)
{
    // The user is part of the query, so another account's order gives the same 404 as a number
    // that does not exist.
    const auto row = context.db().selectOne(
        QStringLiteral("SELECT * FROM orders WHERE number = ? AND user_id = ?"), {number, caller.userId});
    if (!row)
        return Http::error(Http::Status::NotFound, QStringLiteral("NOT_FOUND"),
                           QStringLiteral("There is no such order."));
    return Http::data(orderJson(*row));
}

QHttpServerResponse cancelRenewal(PanelContext &context, const Caller &caller)
{
    if (!context.isPremium(caller.userId))
        return Http::error(Http::Status::NotFound, QStringLiteral("NO_SUBSCRIPTION"),
                           QStringLiteral("There is no subscription to cancel."));
    // Only the renewal flag changes. expires_at stays as it is, so cancelling does not shorten the
    // time already paid for.
    context.db().execute(QStringLiteral("UPDATE subscriptions SET auto_renew = 0 WHERE user_id = ?"),
                         {caller.userId});
    return Http::data(Json{{"subscription", context.entitlementsJson(caller.userId)["subscription"]}});
}

/// Marks a pending order paid and starts (or extends) the subscription; answers false when the order
/// was not pending.
bool pay(PanelContext &context, const Database::Row &order)
{
    Database &db = context.db();
    const Plan *plan = Catalogue::findPlan(order.value(QStringLiteral("plan_code")).toString());
    const QVariant userId = order.value(QStringLiteral("user_id"));
    // The status is taken from the row passed in and not read again, so callers must hand over a
    // row they have just loaded. A plan code that has left the catalogue also stops here, since
    // its length in months is needed below; the order then stays pending.
    if (!plan || order.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
        return false;
    // The order and the subscription are written in one transaction, so a failure between the two
    // writes does not commit a paid order without its time.
    Database::Transaction transaction(db);
    const QString now = PanelClock::nowText();
    db.execute(QStringLiteral("UPDATE orders SET status = 'paid', updated_at = ? WHERE number = ?"),
               {now, order.value(QStringLiteral("number"))});
    if (!userId.isNull()) {
        // New time is added to the later of now and the current expiry. Buying one month on 1
        // March with an expiry of 10 March gives 10 April; with a past or unreadable expiry it
        // gives 1 April.
        QDateTime from = PanelClock::now();
        if (const auto current = db.selectOne(
                QStringLiteral("SELECT expires_at FROM subscriptions WHERE user_id = ?"), {userId})) {
            const QDateTime expires =
                PanelClock::parse(current->value(QStringLiteral("expires_at")).toString());
            if (expires.isValid() && expires > from)
                from = expires;
        }
        // The conflict clause needs user_id to be unique and keeps one row per user, replacing the
        // earlier plan and order number. Setting auto_renew to 1 means a new purchase undoes an
        // earlier cancelRenewal. addMonths clamps to the month's end, so 31 January plus one month
        // is the last day of February.
        db.execute(QStringLiteral(
                       "INSERT INTO subscriptions (user_id, plan_code, order_number, expires_at, auto_renew, "
                       "platform) VALUES (?, ?, ?, ?, 1, 'STRIPE') ON CONFLICT(user_id) DO UPDATE SET "
                       "plan_code = excluded.plan_code, order_number = excluded.order_number, "
                       "expires_at = excluded.expires_at, auto_renew = 1, platform = 'STRIPE'"),
                   {userId, plan->code, order.value(QStringLiteral("number")),
                    PanelClock::text(from.addMonths(plan->months))});
    }
    transaction.commit();
    return true;
}

// An empty action shows the order; pay and cancel act on it first. An action that no longer
// applies falls through to the display code, so a second press of Pay shows the order as paid and
// adds no time.
QHttpServerResponse checkoutPage(PanelContext &context, const QString &number, const QString &action,
                                 const QByteArray &form = {})
{
    // Paying and cancelling come only from this panel's own page, which carries the order's form token.
    if (!action.isEmpty()
        && !context.pageTokenValid(QStringLiteral("checkout"), number,
                                   Http::formValue(form, QStringLiteral("form"))))
        return Http::page(QStringLiteral("Quorvel checkout"),
                          QStringLiteral("<p>Open the checkout from Quorvel again.</p>"),
                          Http::Status::Forbidden);
    Database &db = context.db();
    const auto order = db.selectOne(QStringLiteral("SELECT * FROM orders WHERE number = ?"), {number});
    if (!order)
        return Http::page(
            QStringLiteral("Order not found"),
            QStringLiteral("<p>There is no such order. Start the checkout again in Quorvel.</p>"),
            Http::Status::NotFound);
    const QString status = order->value(QStringLiteral("status")).toString();
    if (action == QLatin1String("pay")) {
        // False leads on to the status page when the order is finished, or back to the form when
        // its plan is gone but it is still pending.
        if (pay(context, *order))
            return Http::page(
                QStringLiteral("Payment received"),
                QStringLiteral("<p>Premium is active on your account. You can close this tab and "
                               "return to Quorvel.</p>"));
    } else if (action == QLatin1String("cancel") && status == QLatin1String("pending")) {
        db.execute(QStringLiteral("UPDATE orders SET status = 'canceled', updated_at = ? WHERE number = ?"),
                   {PanelClock::nowText(), number});
        return Http::page(
            QStringLiteral("Checkout cancelled"),
            QStringLiteral("<p>Nothing was charged. You can close this tab and return to Quorvel.</p>"));
    }
    if (status != QLatin1String("pending"))
        return Http::page(
            QStringLiteral("Order %1").arg(status),
            QStringLiteral("<p>This order is %1. You can close this tab and return to Quorvel.</p>")
                .arg(Http::escape(status)));

    // The plan may have left the catalogue since the order was made; its stored code is then shown
    // instead of a name.
    const Plan *plan = Catalogue::findPlan(order->value(QStringLiteral("plan_code")).toString());
    const QString currency = order->value(QStringLiteral("currency")).toString();
    QString lines =
        QStringLiteral("<p><strong>%1</strong></p>")
            .arg(Http::escape(plan ? plan->name : order->value(QStringLiteral("plan_code")).toString()));
    if (const qint64 discount = order->value(QStringLiteral("discount_minor")).toLongLong(); discount > 0)
        lines += QStringLiteral("<p>%1 − %2 with <code>%3</code></p>")
                     .arg(money(order->value(QStringLiteral("subtotal_minor")).toLongLong(), currency),
                          money(discount, currency),
                          Http::escape(order->value(QStringLiteral("coupon_code")).toString()));
    lines += QStringLiteral("<p>Total: <strong>%1</strong></p>")
                 .arg(money(order->value(QStringLiteral("total_minor")).toLongLong(), currency));
    // Both forms carry the token for this order number, which the check at the top demands on the
    // POST. Passing both values to one arg call fills the markers in a single pass, so inserted
    // text is not scanned for markers again.
    lines +=
        QStringLiteral(
            "<p>This is the local demo checkout: no card is needed and nothing is charged.</p>"
            "<form method=\"post\" action=\"/checkout/%1/pay\"><input type=\"hidden\" name=\"form\" "
            "value=\"%2\"><button class=\"pay\" type=\"submit\">Pay</button></form>"
            "<form method=\"post\" action=\"/checkout/%1/cancel\"><input type=\"hidden\" name=\"form\" "
            "value=\"%2\"><button class=\"cancel\" type=\"submit\">Cancel</button></form>")
            .arg(Http::escape(number), Http::escape(context.pageToken(QStringLiteral("checkout"), number)));
    return Http::page(QStringLiteral("Quorvel checkout"), lines);
}

} // namespace

// The server keeps the outer lambdas, which hold a plain pointer, so the context must outlive
// them. The inner ones capture by reference and must finish before the handler returns. The API
// routes need an account and use withCaller; the page routes use guard and find the order by the
// number in the path.
void install(QHttpServer &server, PanelContext &context)
{
    PanelContext *ctx = &context;
    server.route("/api/v1/billing/quote", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &) { return quote(*ctx, request); });
    });
    server.route("/api/v1/billing/checkout", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request,
                               [&](const Caller &caller) { return checkout(*ctx, request, caller); });
    });
    server.route("/api/v1/billing/orders/<arg>", Method::Get,
                 [ctx](const QString &number, const QHttpServerRequest &request) {
                     return ctx->withCaller(
                         request, [&](const Caller &caller) { return orderStatus(*ctx, number, caller); });
                 });
    server.route("/api/v1/subscription/cancel", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return cancelRenewal(*ctx, caller); });
    });
    // The empty action makes this a plain view, so opening or reloading the link leaves the order
    // unchanged.
    server.route("/checkout/<arg>", Method::Get, [ctx](const QString &number) {
        return ctx->guard([&] { return checkoutPage(*ctx, number, {}); });
    });
    server.route("/checkout/<arg>/pay", Method::Post,
                 [ctx](const QString &number, const QHttpServerRequest &request) {
                     return ctx->guard(
                         [&] { return checkoutPage(*ctx, number, QStringLiteral("pay"), request.body()); });
                 });
    server.route("/checkout/<arg>/cancel", Method::Post,
                 [ctx](const QString &number, const QHttpServerRequest &request) {
                     return ctx->guard([&] {
                         return checkoutPage(*ctx, number, QStringLiteral("cancel"), request.body());
                     });
                 });
}

} // namespace BillingRoutes
