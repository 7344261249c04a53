/*
 * Relays each announced purchase phase as a signal from one shared object.
 */
#include "core/services/billing/purchase_observer.h"

PurchaseObserver &PurchaseObserver::instance()
{
    static PurchaseObserver observer;
    return observer;
}

void PurchaseObserver::announce(PurchasePhase phase) { Q_EMIT phaseAnnounced(phase); }
