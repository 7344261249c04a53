#pragma once

#include "http_util.h"

#include <QList>
#include <QString>
#include <QStringList>

/// One location of the catalogue: an exit of the lab, with how the world sees it from there.
struct Location
{
    QString id;    ///< the catalogue id ("de-fra")
    QString code;  ///< short name in the lab's namespace and link names ("de")
    int index = 0; ///< 1, 2, 3…: picks the exit's address block
    QString name;
    QString city;
    QString region;
    QString regionCode;
    QString postal;
    QString countryCode;
    QString countryName;
    QString flag;
    QString timezone;
    double latitude = 0;
    double longitude = 0;
    bool premium = false;
    /// Shaped rate each way, in megabits per second, and the round-trip delay the link to the exit adds.
    int rateMbit = 0;
    int latencyMs = 0;
    int asn = 0;
    QString provider;
};

/// A plan that can be bought.
struct Plan
{
    QString code;
    QString name;
    QString interval; ///< "month" or "year"
    int months = 1;
    qint64 amountMinor = 0;
    QString currency;
    QStringList highlights;
};

/// A promotion code.
struct Coupon
{
    QString code;
    int percentOff = 0;
};

/// The fixed catalogue: three exits, the last one premium-only.
namespace Catalogue {

const QList<Location> &locations();
const QList<Plan> &plans();
const Plan *findPlan(const QString &code);
/// The demo's one coupon, "DEMO50": half off. Compared without regard to case.
const Coupon *findCoupon(const QString &code);
Json planJson(const Plan &plan);
const Location *find(const QString &id);

/// The location as the client reads it; `locked` and `load` depend on the caller and the lab.
Json serverJson(const Location &location, bool locked, int loadPercent);

/// How the address lookup describes a location's exit, in the shape of the public IP-geolocation
/// service the client reads ("success", "ip", "country", "connection"…), for the exit's address.
Json lookupJson(const Location &location, const QString &publicAddress);

} // namespace Catalogue
