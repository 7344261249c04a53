/*
 * Defines the logging category that the header declares for billing code.
 */
#include "core/services/billing/billing_log.h"

Q_LOGGING_CATEGORY(lcBilling, "quorvel.billing")
