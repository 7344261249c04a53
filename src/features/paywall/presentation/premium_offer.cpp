/*
 * Relays changes of the session store and of the bootstrap configuration as `shownChanged`, and
 * works out `shown` afresh on each read, so no stored flag has to be kept in step with either.
 */
#include "features/paywall/presentation/premium_offer.h"

#include "core/services/auth/auth_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "features/paywall/presentation/premium_gate.h"

PremiumOffer::PremiumOffer(QObject *parent)
    : QObject(parent)
{
    connect(&SessionStore::instance(), &SessionStore::changed, this, &PremiumOffer::shownChanged);
    connect(&BootstrapService::instance(), &BootstrapService::changed, this, &PremiumOffer::shownChanged);
}

void PremiumOffer::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

bool PremiumOffer::shown() const
{
    return PremiumGate::sellsPremium() && !AuthService::instance().isPremium();
}

void PremiumOffer::open()
{
    // A handler of `finished` must not delete this object outright, because `m_source` is still
    // read on the next line.
    Q_EMIT finished();
    PremiumGate::openPaywall(m_source);
}

void PremiumOffer::dismiss() { Q_EMIT finished(); }
