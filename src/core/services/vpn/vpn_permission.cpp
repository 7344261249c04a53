/*
 * Answers the permission request with true, without suspending or asking anyone.
 */
#include "core/services/vpn/vpn_permission.h"

QCoro::Task<bool> VpnPermission::request() { co_return true; }
