#include "core/services/billing/upsell_policy.h"

#include "core/constants/store_keys.h"
#include "core/services/billing/billing_log.h"
#include "core/store/store.h"

#include <QCoro/QCoroTask>

namespace {

QString counterKey() { return QString::fromLatin1(StoreKeys::FreeConnectCount); }

// Runs the write on its own so that a failure is logged rather than lost with an unawaited task.
QCoro::Task<> storeCount(qint64 count)
{
    try {
        co_await Store::box().put(counterKey(), StoreValue(std::int64_t(count)));
    } catch (const std::exception &error) {
        qCWarning(lcBilling) << "Upsell: could not store the connection count" << error.what();
    }
}

} // namespace

UpsellPolicy &UpsellPolicy::instance()
{
    static UpsellPolicy policy;
    return policy;
}

qint64 UpsellPolicy::connectCount()
{
    const StoreValue *stored = Store::box().get(counterKey());
    const std::int64_t *count = stored ? stored->integer() : nullptr;
    return count ? *count : 0;
}

bool UpsellPolicy::registerConnect(bool eligible)
{
    const qint64 count = connectCount() + 1;
    // The index in memory changes at once, so the next registration reads this count even while the
    // write is still on its way to disk.
    [[maybe_unused]] auto write = storeCount(count);
    if (!eligible || m_offered)
        return false;
    if (count < 2 || (count - 2) % 3 != 0)
        return false;
    m_offered = true;
    return true;
}
