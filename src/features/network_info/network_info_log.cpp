/*
 * Defines the logging category that the header declares for its includers.
 */
#include "features/network_info/network_info_log.h"

Q_LOGGING_CATEGORY(lcNetworkInfo, "quorvel.networkinfo")
