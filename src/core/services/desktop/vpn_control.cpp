/*
 * Resolves a typed name to catalogue entries in two passes, so that an id match wins over any city
 * or country.
 */
#include "core/services/desktop/vpn_control.h"

QList<ControlLocation> matchLocations(const QList<ControlLocation> &locations, const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const ControlLocation &location : locations) {
        if (location.id.compare(wanted, Qt::CaseInsensitive) == 0)
            return {location};
    }
    // One test covers both fields, so an entry with city and country both "Singapore" is added
    // once.
    QList<ControlLocation> matches;
    for (const ControlLocation &location : locations) {
        if (location.city.compare(wanted, Qt::CaseInsensitive) == 0
            || location.country.compare(wanted, Qt::CaseInsensitive) == 0)
            matches.append(location);
    }
    return matches;
}
