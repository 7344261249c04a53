#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

/// Why a control request was refused: `reason` names it for programs (the D-Bus error is
/// "com.kestrune.quorvel.Error." + reason), `message` says it to a person.
struct ControlRefusal
{
    QString reason;
    QString message;
    friend bool operator==(const ControlRefusal &, const ControlRefusal &) = default;
};

/// A location as the command line lists it.
struct ControlLocation
{
    QString id;
    QString city;
    QString country;
    QString name;
    bool locked = false;
    friend bool operator==(const ControlLocation &, const ControlLocation &) = default;
};

/// The tunnel as the command line reports it: the stage's name ("connected", "disconnected", "blocked",
/// …), the location connected to or being connected to, since when (ISO 8601, UTC; empty unless
/// connected) and the VPN server's address (empty when unknown).
struct ControlStatus
{
    QString stage;
    QString location;
    QString since;
    QString address;
    friend bool operator==(const ControlStatus &, const ControlStatus &) = default;
};

/// The locations `name` picks: the one whose id is `name` (ignoring case), otherwise every location whose
/// city or country is `name` (ignoring case), in list order. Empty when nothing matches.
QList<ControlLocation> matchLocations(const QList<ControlLocation> &locations, const QString &name);

/// What the desktop's other programs may ask of the client (through D-Bus and the command line), under
/// the same rules as the window: a sign-in first, the one-time disclosure accepted in the window, no
/// locked location.
class VpnControl : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Connects to `location` (an id, or a city or country that names one location; empty: the remembered
    /// location, else the panel's recommendation), switching when connected elsewhere. Completes when the
    /// attempt has ended: nothing when connected, otherwise why not.
    virtual QCoro::Task<std::optional<ControlRefusal>> connectTo(QString location) = 0;
    /// Takes the tunnel down (and a leak block with it). Nothing when it is down.
    virtual QCoro::Task<std::optional<ControlRefusal>> disconnect() = 0;
    virtual ControlStatus status() const = 0;
    /// The catalogue, loaded first when it is not loaded yet; a refusal when it cannot be loaded.
    virtual QCoro::Task<std::pair<QList<ControlLocation>, std::optional<ControlRefusal>>> locations() = 0;

Q_SIGNALS:
    /// `status()` changed.
    void statusChanged();
};
