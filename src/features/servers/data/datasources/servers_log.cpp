#include "servers_log.h"

Q_LOGGING_CATEGORY(lcServers, "quorvel.servers")
