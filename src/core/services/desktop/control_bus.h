#pragma once

#include "core/services/desktop/vpn_control.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

QDBusArgument &operator<<(QDBusArgument &argument, const ControlLocation &location);
const QDBusArgument &operator>>(const QDBusArgument &argument, ControlLocation &location);
Q_DECLARE_METATYPE(ControlLocation)

/// The client on the session bus: it owns `com.kestrune.quorvel` and serves the object
/// `/com/kestrune/quorvel` with the interface `com.kestrune.quorvel.Vpn1`:
///
/// - `Connect(s location)`: see `VpnControl::connectTo`; the reply comes when the attempt has ended.
/// - `Disconnect()`; `Status() → a{sv}` ("stage", "location", "since", "address", all strings);
///   `Locations() → a(ssssb)` (id, city, country, name, locked);
/// - `Activate()`: shows and focuses the window (from the tray too);
/// - the signal `StatusChanged(a{sv})`, with what `Status` answers, whenever that changes.
///
/// A refusal is the D-Bus error "com.kestrune.quorvel.Error.<reason>" with the user-facing text as its
/// message. Until the client has finished starting (`attach`), every call but `Activate` is refused with
/// `Starting`. The name is claimed once, at start-up, which also keeps the client to one instance.
class ControlBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrune.quorvel.Vpn1")

public:
    static inline const QString ServiceName = QStringLiteral("com.kestrune.quorvel");
    static inline const QString ObjectPath = QStringLiteral("/com/kestrune/quorvel");
    static inline const QString InterfaceName = QStringLiteral("com.kestrune.quorvel.Vpn1");
    static inline const QString ErrorPrefix = QStringLiteral("com.kestrune.quorvel.Error.");

    enum class Claim {
        Claimed, ///< this process serves the name
        Taken,   ///< another process does
        NoBus,   ///< no session bus: nothing to serve nor to find
    };

    explicit ControlBus(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ControlBus() override;

    /// Registers the object, then the name (not queued: when another client has it, `Taken`).
    Claim claim();
    /// Asks the client that owns the name to show its window, waiting at most `timeoutMs`. Answers
    /// whether it answered.
    static bool activateRunning(QDBusConnection bus, int timeoutMs = 5000);
    /// Registers the D-Bus form of `ControlLocation`; done by the constructor, and needed before a
    /// client reads `Locations`.
    static void registerTypes();
    /// `status` in its D-Bus form.
    static QVariantMap toMap(const ControlStatus &status);

    /// What `Activate` does.
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    /// Serves `control` from now on (not owned). Its status changes are signalled.
    void attach(VpnControl *control);

public Q_SLOTS:
    void Connect(const QString &location, const QDBusMessage &message);
    void Disconnect(const QDBusMessage &message);
    QVariantMap Status(const QDBusMessage &message);
    QList<ControlLocation> Locations(const QDBusMessage &message);
    void Activate();

Q_SIGNALS:
    void StatusChanged(const QVariantMap &status);

private:
    /// Refuses `message` with `Starting` unless a control is attached; answers whether one is.
    bool ready(const QDBusMessage &message);
    void refuse(const QDBusMessage &message, const ControlRefusal &refusal);
    /// Replies to `message` once `request` has ended: empty, or the refusal as a D-Bus error.
    QCoro::Task<> answer(QCoro::Task<std::optional<ControlRefusal>> request, QDBusMessage message);
    QCoro::Task<> answerLocations(QDBusMessage message);

    QDBusConnection m_bus;
    QPointer<VpnControl> m_control;
    std::function<void()> m_activate;
    bool m_registered = false;
};
