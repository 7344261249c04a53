/*
 * Reads and writes one boolean in the local store and turns exceptions into logged failures.
 * Reading answers from the store directly, while writing is handed to a separate coroutine whose
 * outcome the caller does not learn.
 */
#include "features/onboarding/data/datasources/onboarding_local_datasource.h"

#include "core/constants/store_keys.h"
#include "core/store/store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOnboarding, "quorvel.onboarding")

namespace {

const QString &key()
{
    static const QString name = QString::fromLatin1(StoreKeys::Onboard);
    return name;
}

// Runs the write on its own so that its failure is logged rather than lost with an unawaited task.
QCoro::Task<> storeFlag()
{
    try {
        co_await Store::box().put(key(), StoreValue(true));
    } catch (const std::exception &error) {
        qCWarning(lcOnboarding) << "Onboard Local Datasource" << error.what();
    }
}

} // namespace

QCoro::Task<Result<bool>> OnboardingLocalDatasourceImpl::alreadyOnboarded()
{
    try {
        // A null pointer means that nothing was ever stored, which is a normal first run and not
        // an error.
        const StoreValue *stored = Store::box().get(key());
        qCInfo(lcOnboarding) << "Onboarded User";
        if (!stored)
            co_return false;
        const bool *flag = stored->boolean();
        // Caught just below, so a value of the wrong type ends like a store error: a warning and a
        // `LocalDatabaseFailure` with this text.
        if (!flag)
            throw std::runtime_error("the stored \"onboard\" value is not a boolean");
        co_return *flag;
    } catch (const std::exception &error) {
        qCWarning(lcOnboarding) << "Onboard Local Datasource" << error.what();
        co_return LocalDatabaseFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<Result<bool>> OnboardingLocalDatasourceImpl::userIsOnboarded()
{
    try {
        // Dropping the task does not stop the coroutine, which runs on and handles its own
        // exceptions.
        [[maybe_unused]] auto write = storeFlag();
        qCInfo(lcOnboarding) << "User viewed onboard.";
        co_return true;
    } catch (const std::exception &error) {
        qCWarning(lcOnboarding) << "Onboard Local Datasource" << error.what();
        co_return LocalDatabaseFailure(QString::fromUtf8(error.what()));
    }
}
