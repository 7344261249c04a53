/*
 * Exposes the VPN control on D-Bus and uses ownership of the service name to detect another
 * running client. Slots first check that a control is attached, then either answer directly or
 * mark the call as delayed and let a coroutine send the reply later. Those coroutines can outlive
 * this object, so they check a guarded pointer after waiting before they touch any member. Status
 * changes of the attached control are forwarded as a signal in the same map form that Status
 * returns.
 */
#include "core/services/desktop/control_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcControlBus, "quorvel.desktop.bus", QtWarningMsg)

QDBusArgument &operator<<(QDBusArgument &argument, const ControlLocation &location)
{
    // The order of the fields is the wire format (ssssb), so it must match the reading operator
    // below and what clients expect.
    argument.beginStructure();
    argument << location.id << location.city << location.country << location.name << location.locked;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ControlLocation &location)
{
    argument.beginStructure();
    argument >> location.id >> location.city >> location.country >> location.name >> location.locked;
    argument.endStructure();
    return argument;
}

ControlBus::ControlBus(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    registerTypes();
}

ControlBus::~ControlBus()
{
    // Set only while this process holds both object and name, so a client that lost the claim does
    // not release anything here.
    if (m_registered) {
        m_bus.unregisterService(ServiceName);
        m_bus.unregisterObject(ObjectPath);
    }
}

void ControlBus::registerTypes()
{
    qDBusRegisterMetaType<ControlLocation>();
    qDBusRegisterMetaType<QList<ControlLocation>>();
}

ControlBus::Claim ControlBus::claim()
{
    if (!m_bus.isConnected())
        return Claim::NoBus;
    // The object goes up before the name, so a caller that sees the name finds something to talk
    // to.
    if (!m_registered
        && !m_bus.registerObject(ObjectPath, this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        qCWarning(lcControlBus) << "Desktop: could not serve" << ObjectPath << m_bus.lastError().message();
        return Claim::NoBus;
    }
    m_registered = true;
    // Not queueing gives an immediate answer instead of a later takeover, and disallowing
    // replacement keeps the name with the first owner.
    const auto reply =
        m_bus.interface()->registerService(ServiceName, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Claimed;
    // Undoes the object registration, so a failed claim leaves nothing served and a later claim()
    // starts afresh.
    m_bus.unregisterObject(ObjectPath);
    m_registered = false;
    // A valid reply that is not a registration means another owner; an invalid one means the bus
    // call itself failed.
    return reply.isValid() ? Claim::Taken : Claim::NoBus;
}

bool ControlBus::activateRunning(QDBusConnection bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(ServiceName, ObjectPath, InterfaceName, QStringLiteral("Activate"));
    // Blocks the calling thread; an error reply and a timeout both come back as a non-reply
    // message and give false.
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

QVariantMap ControlBus::toMap(const ControlStatus &status)
{
    return {{QStringLiteral("stage"), status.stage},
            {QStringLiteral("location"), status.location},
            {QStringLiteral("since"), status.since},
            {QStringLiteral("address"), status.address}};
}

void ControlBus::attach(VpnControl *control)
{
    // Dropping the old connections keeps a replaced control from signalling, and attaching the
    // same one twice from signalling twice.
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = control;
    if (control) {
        connect(control, &VpnControl::statusChanged, this,
                [this] { Q_EMIT StatusChanged(toMap(m_control->status())); });
    }
}

bool ControlBus::ready(const QDBusMessage &message)
{
    if (m_control)
        return true;
    refuse(message,
           {QStringLiteral("Starting"), QStringLiteral("Quorvel is still starting. Try again in a moment.")});
    return false;
}

void ControlBus::refuse(const QDBusMessage &message, const ControlRefusal &refusal)
{
    m_bus.send(message.createErrorReply(ErrorPrefix + refusal.reason, refusal.message));
}

void ControlBus::Connect(const QString &location, const QDBusMessage &message)
{
    if (!ready(message))
        return;
    // Stops Qt from sending an empty reply when the slot returns; answer() sends the real one.
    message.setDelayedReply(true);
    // Dropping the task does not cancel the coroutine. It takes the message by value because the
    // slot's reference ends with the call.
    [[maybe_unused]] auto replying = answer(m_control->connectTo(location), message);
}

void ControlBus::Disconnect(const QDBusMessage &message)
{
    if (!ready(message))
        return;
    message.setDelayedReply(true);
    [[maybe_unused]] auto replying = answer(m_control->disconnect(), message);
}

QVariantMap ControlBus::Status(const QDBusMessage &message)
{
    if (!ready(message))
        return {};
    return toMap(m_control->status());
}

QList<ControlLocation> ControlBus::Locations(const QDBusMessage &message)
{
    if (!ready(message))
        return {};
    message.setDelayedReply(true);
    [[maybe_unused]] auto replying = answerLocations(message);
    // Ignored by Qt because the reply is delayed; answerLocations() sends the list.
    return {};
}

void ControlBus::Activate()
{
    if (m_activate)
        m_activate();
}

QCoro::Task<> ControlBus::answer(QCoro::Task<std::optional<ControlRefusal>> request, QDBusMessage message)
{
    // The wait may last as long as a connection attempt, and m_bus is gone if this object is
    // destroyed meanwhile.
    const QPointer<ControlBus> self(this);
    const std::optional<ControlRefusal> refusal = co_await std::move(request);
    if (!self)
        co_return;
    if (refusal)
        refuse(message, *refusal);
    else
        m_bus.send(message.createReply());
}

QCoro::Task<> ControlBus::answerLocations(QDBusMessage message)
{
    const QPointer<ControlBus> self(this);
    const QPointer<VpnControl> control = m_control;
    const auto reply = co_await control->locations();
    if (!self)
        co_return;
    // A refusal takes precedence over the list, which is then not sent.
    if (reply.second)
        refuse(message, *reply.second);
    else
        m_bus.send(message.createReply(QVariant::fromValue(reply.first)));
}
