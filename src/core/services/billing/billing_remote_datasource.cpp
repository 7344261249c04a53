/*
 * Talks to the panel about plans, quotes, checkouts, order status and renewal. Each request method
 * builds its path and body, awaits the client and hands the answer to a static reader or picks the
 * value out itself. The readers throw when an answer lacks something essential, and they run
 * inside the same try block as the request, so a transport failure and an unusable answer both
 * reach the caller as a failed Result. No state is kept between calls apart from the client.
 */
#include "core/services/billing/billing_remote_datasource.h"

#include "core/constants/api_urls.h"
#include "core/network/api_client.h"
#include "core/services/billing/billing_log.h"
#include "core/utils/lenient_json.h"

using namespace LenientJson;

namespace {

// Both texts are thrown as exception messages, and unknown turns such a message into the text of
// the failure.
const char *const QuoteFailure = "The price could not be checked.";
const char *const CheckoutFailure = "Checkout could not be started.";

/// A minor-unit amount: absent is 0; present, it must be a number (a fraction is truncated).
std::int64_t minorUnits(const Json &amount, const char *key)
{
    const Json &value = member(amount, key);
    if (value.is_null())
        return 0;
    // Refusing a text such as "500" keeps an unreadable amount from passing as a price of 0.
    if (!value.is_number())
        throw BillingFormatError(std::string("amount.") + key + " is not a number");
    return asInt(value, 0);
}

/// The body with `couponCode` appended only when a non-empty coupon is given.
void addCoupon(Json &body, const std::optional<QString> &couponCode)
{
    // An empty coupon is treated like none, so the key is left out instead of being sent as "".
    if (couponCode && !couponCode->isEmpty())
        body["couponCode"] = toStdString(*couponCode);
}

// T appears only in the return type and cannot be deduced, so each caller names its own result
// type.
template<class T> Result<T> unknown(const std::exception &error)
{
    qCWarning(lcBilling) << "Billing Remote DataSource:" << error.what();
    return UnknownFailure(QString::fromUtf8(error.what()));
}

} // namespace

QList<PlanConfig> BillingRemoteDatasourceImpl::readPlans(const Json &body)
{
    QList<PlanConfig> plans;
    // Keeps the panel's order and skips no record: an exception from one of them leaves this
    // function and fails the whole list.
    for (const Json &record : ApiResponse::list(body))
        plans.append(PlanConfig::fromJson(record));
    return plans;
}

BillingQuote BillingRemoteDatasourceImpl::readQuote(const Json &answer, const QString &requestedPlanCode)
{
    const Json &amount = member(answer, "amount");
    // Without this check a missing amount would read as a total of 0, since minorUnits takes
    // absent members as 0. An amount object holding just totalMinor 900 is accepted and gives a
    // discount of 0.
    if (!amount.is_object())
        throw BillingFormatError(QuoteFailure);
    BillingQuote quote;
    quote.totalMinor = minorUnits(amount, "totalMinor");
    quote.discountMinor = minorUnits(amount, "discountMinor");
    quote.currency = text(member(amount, "currency"), {});
    const Json &coupon = member(answer, "coupon");
    // Without a coupon object couponCode stays unset, which differs from an applied coupon whose
    // code is empty.
    if (coupon.is_object())
        quote.couponCode = text(member(coupon, "code"), {});
    // The requested code stands in when the answer names no plan, so the quote can still be
    // matched to the request.
    quote.planCode = text(member(answer, "planCode"), requestedPlanCode);
    return quote;
}

CheckoutOrder BillingRemoteDatasourceImpl::readCheckout(const Json &answer)
{
    CheckoutOrder order;
    order.orderNumber = text(member(member(answer, "order"), "number"), {});
    order.redirectUrl = text(member(answer, "redirectUrl"), {});
    // Both parts are required: the URL leads to the payment and the number is what orderStatus
    // needs to follow it.
    if (order.orderNumber.isEmpty() || order.redirectUrl.isEmpty())
        throw BillingFormatError(CheckoutFailure);
    return order;
}

QCoro::Task<Result<QList<PlanConfig>>> BillingRemoteDatasourceImpl::getPlans()
{
    try {
        const QString path = QString::fromLatin1(ApiUrls::Plans);
        const ApiOptions options = ApiClient::silent();
        const ApiResponse response = co_await m_api.get(path, QueryParams(), options);
        // Reading inside the try block lets an exception from a malformed record end in a failed
        // Result too.
        co_return readPlans(response.body);
    } catch (const Failure &failure) {
        // A failure thrown by the client is passed on unchanged; the handler below logs other
        // standard exceptions and wraps their text in an UnknownFailure.
        co_return failure;
    } catch (const std::exception &error) {
        co_return unknown<QList<PlanConfig>>(error);
    }
}

QCoro::Task<Result<BillingQuote>> BillingRemoteDatasourceImpl::quote(QString planCode,
                                                                     std::optional<QString> couponCode)
{
    try {
        Json body = Json::object();
        body["planCode"] = toStdString(planCode);
        addCoupon(body, couponCode);
        const QString path = QString::fromLatin1(ApiUrls::BillingQuote);
        // The body is moved from here and must not be read afterwards; add further members above
        // this line.
        const std::optional<Json> payload = std::move(body);
        const ApiOptions options = ApiClient::silent();
        const ApiResponse response = co_await m_api.post(path, payload, options);
        // planCode was copied into the request, not moved, because it is still needed here as the
        // fallback.
        co_return readQuote(response.object(), planCode);
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        co_return unknown<BillingQuote>(error);
    }
}

QCoro::Task<Result<CheckoutOrder>>
BillingRemoteDatasourceImpl::createCheckout(QString planCode, std::optional<QString> couponCode)
{
    try {
        Json body = Json::object();
        body["planCode"] = toStdString(planCode);
        // The gateway is fixed here, so callers choose only the plan and the coupon.
        body["gateway"] = "stripe";
        addCoupon(body, couponCode);
        const QString path = QString::fromLatin1(ApiUrls::BillingCheckout);
        const std::optional<Json> payload = std::move(body);
        const ApiOptions options = ApiClient::silent();
        const ApiResponse response = co_await m_api.post(path, payload, options);
        co_return readCheckout(response.object());
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        co_return unknown<CheckoutOrder>(error);
    }
}

QCoro::Task<Result<QString>> BillingRemoteDatasourceImpl::orderStatus(QString orderNumber)
{
    try {
        const QString path = ApiUrls::billingOrder(orderNumber);
        const ApiOptions options = ApiClient::silent();
        const ApiResponse response = co_await m_api.get(path, QueryParams(), options);
        // A missing status gives empty text in a successful Result, so callers must expect ""
        // besides the panel's own values.
        co_return text(member(response.object(), "status"), {});
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        co_return unknown<QString>(error);
    }
}

QCoro::Task<Result<std::monostate>> BillingRemoteDatasourceImpl::cancelRenewal()
{
    try {
        const QString path = QString::fromLatin1(ApiUrls::SubscriptionCancel);
        // The answer's body is not read: the cancellation counts as done when the post returns
        // without throwing.
        co_await m_api.post(path);
        // Spelled out: QCoro keeps a coroutine's result in a variant whose empty alternative is
        // std::monostate, so a bare `co_return std::monostate{}` would leave that slot empty rather than
        // build a Result, and the caller's co_await would throw std::bad_variant_access.
        co_return Result<std::monostate>(std::monostate{});
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        co_return unknown<std::monostate>(error);
    }
}
