/*
 * Defines the logging category through which the VPN service writes its messages.
 */
#include "core/services/vpn/vpn_log.h"

Q_LOGGING_CATEGORY(lcVpn, "quorvel.vpn")
