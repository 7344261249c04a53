#pragma once

#include "core/error/result.h"
#include "core/services/billing/billing_quote.h"
#include "core/services/billing/checkout_order.h"
#include "core/services/bootstrap/bootstrap.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>
#include <stdexcept>
#include <variant>

class ApiClient;

/// An answer from the billing API that cannot be read; its text becomes the failure's message.
class BillingFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The panel's billing API. Every operation answers a failure or its value and never throws: a
/// `Failure` from the API client passes through unchanged (its toast, if any, already shown by the
/// client); any other error is logged "Billing Remote DataSource: ..." and becomes an `UnknownFailure`
/// with the error's text.
class BillingRemoteDatasource
{
public:
    virtual ~BillingRemoteDatasource() = default;

    /// GET "/api/v1/plans", silent. The plan records in order; elements that are not objects are
    /// skipped, an answer that is not a list is an empty list. A plan whose "highlights" or
    /// "protocols" is not a list makes the answer malformed.
    virtual QCoro::Task<Result<QList<PlanConfig>>> getPlans() = 0;
    /// POST "/api/v1/billing/quote", silent, body {planCode, couponCode (only when given)}. Fails with
    /// "The price could not be checked." when the answer has no "amount" object.
    virtual QCoro::Task<Result<BillingQuote>> quote(QString planCode, std::optional<QString> couponCode) = 0;
    /// POST "/api/v1/billing/checkout", silent, body {planCode, gateway "stripe", couponCode (only when
    /// given)}. Fails with "Checkout could not be started." without an order number or "redirectUrl".
    virtual QCoro::Task<Result<CheckoutOrder>> createCheckout(QString planCode,
                                                              std::optional<QString> couponCode) = 0;
    /// GET "/api/v1/billing/orders/<number>", silent: the order's "status" as text, "" when missing.
    virtual QCoro::Task<Result<QString>> orderStatus(QString orderNumber) = 0;
    /// POST "/api/v1/subscription/cancel" without a body, not silent (the client toasts a refusal).
    virtual QCoro::Task<Result<std::monostate>> cancelRenewal() = 0;
};

/// Over the panel client `api` (not owned; it must outlive the data source).
class BillingRemoteDatasourceImpl : public BillingRemoteDatasource
{
public:
    explicit BillingRemoteDatasourceImpl(ApiClient &api)
        : m_api(api)
    {
    }

    QCoro::Task<Result<QList<PlanConfig>>> getPlans() override;
    QCoro::Task<Result<BillingQuote>> quote(QString planCode, std::optional<QString> couponCode) override;
    QCoro::Task<Result<CheckoutOrder>> createCheckout(QString planCode,
                                                      std::optional<QString> couponCode) override;
    QCoro::Task<Result<QString>> orderStatus(QString orderNumber) override;
    QCoro::Task<Result<std::monostate>> cancelRenewal() override;

    /// The readers of the three answers (after the "data" envelope is removed); they throw
    /// `BillingFormatError` or `LenientJson::MalformedError` on an answer that cannot be read.
    static QList<PlanConfig> readPlans(const Json &body);
    static BillingQuote readQuote(const Json &answer, const QString &requestedPlanCode);
    static CheckoutOrder readCheckout(const Json &answer);

private:
    ApiClient &m_api;
};
