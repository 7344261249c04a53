/*
 * Defines the logging category shared by both server data sources.
 */
#include "features/servers/data/datasources/servers_log.h"

Q_LOGGING_CATEGORY(lcServers, "quorvel.servers")
