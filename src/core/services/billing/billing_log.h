#pragma once

#include <QLoggingCategory>

/// Billing's log lines ("Billing Remote DataSource: ...", "Web checkout: ...").
Q_DECLARE_LOGGING_CATEGORY(lcBilling)
