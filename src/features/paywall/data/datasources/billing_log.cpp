/*
 * Defines the logging category under which billing messages can be filtered.
 */
#include "billing_log.h"

Q_LOGGING_CATEGORY(lcBilling, "quorvel.billing")
