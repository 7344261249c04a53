#pragma once

#include "core/models/vpn_server_entity.h"

#include <QList>

namespace Helpers {

/// Sorts the catalogue in place: unlocked locations before locked ones, then the lower load first, then
/// the name by UTF-16 code units (case-sensitive, upper case before lower case, a prefix before its
/// extensions). Records equal on all three keep no guaranteed relative order.
void sortServerList(QList<VpnServerEntity> &list);

} // namespace Helpers
