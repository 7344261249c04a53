#pragma once

#include "core/services/billing/purchase_phase.h"

#include <QObject>

/// The channel through which the web checkout watcher tells any open paywall how a purchase is going:
/// a broadcast without replay. An announcement made while nobody listens is lost; every listener sees
/// every later one.
class PurchaseObserver : public QObject
{
    Q_OBJECT

public:
    static PurchaseObserver &instance();

    /// Sends `phase` to every listener of `phaseAnnounced`.
    void announce(PurchasePhase phase);

Q_SIGNALS:
    void phaseAnnounced(PurchasePhase phase);

private:
    PurchaseObserver() = default;
};
