#include "vpn_permission.h"

QCoro::Task<bool> VpnPermission::request()
{
    co_return true;
}
