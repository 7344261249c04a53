/*
 * Orders the catalogue with a single comparator whose three keys are tried in turn, each one only
 * when those before it tie.
 */
#include "core/helpers/sort_server_list.h"

#include <algorithm>

void Helpers::sortServerList(QList<VpnServerEntity> &list)
{
    std::sort(list.begin(), list.end(), [](const VpnServerEntity &a, const VpnServerEntity &b) {
        if (a.locked() != b.locked())
            return !a.locked();
        // Loads 20 and 35 are decided here; two loads of 20 go on to the name.
        if (a.loadPercent() != b.loadPercent())
            return a.loadPercent() < b.loadPercent();
        // QChar compares its UTF-16 code unit.
        return std::lexicographical_compare(a.name().begin(), a.name().end(), b.name().begin(),
                                            b.name().end());
    });
}
