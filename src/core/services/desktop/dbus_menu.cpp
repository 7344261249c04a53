/*
 * Marshals the menu's wire types and answers a tray host's D-Bus calls from one flat list of tray
 * entries. setItems replaces that list and announces a new revision; a host can then fetch the
 * tree with GetLayout or ask for properties by id. Clicks come back through Event, singly or by
 * way of EventGroup, and end in the callback given to the constructor. Entry ids are list
 * positions plus one, so an id means something only for the list it was read from.
 */
#include "core/services/desktop/dbus_menu.h"

#include <QDBusMetaType>

// Children go out as variants because a D-Bus signature cannot contain itself. QVariant::fromValue
// wraps the child, and Qt D-Bus calls this operator again for it, so the type must have been
// registered first.
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayout &layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The element type is stated up front so that an entry without children still writes a
    // correctly typed empty array.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout &child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayout &layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    // The target may hold children from an earlier read; without clearing, the new ones would be
    // appended to them.
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant carries the child still in wire form; qdbus_cast decodes it by running this
        // operator one level down.
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The order of the fields is the wire signature, here and in the operators below, so each reader
// must take them in the order its writer puts them.
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuRemovedProperties &item)
{
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuRemovedProperties &item)
{
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void DBusMenuAdaptor::registerTypes()
{
    // The initialiser of a local static runs once, so any number of adaptors or callers may ask
    // for registration.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuRemovedProperties>();
        qDBusRegisterMetaType<DBusMenuRemovedPropertiesList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEvents>();
        // Qt D-Bus finds a slot's argument types by the names written in it: the lists' own names too.
        qRegisterMetaType<DBusMenuItemPropertiesList>("DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuRemovedPropertiesList>("DBusMenuRemovedPropertiesList");
        qRegisterMetaType<DBusMenuEvents>("DBusMenuEvents");
        return true;
    }();
    Q_UNUSED(registered);
}

DBusMenuAdaptor::DBusMenuAdaptor(QObject *parent, std::function<void(const QString &)> clicked)
    : QDBusAbstractAdaptor(parent)
    , m_clicked(std::move(clicked))
{
    registerTypes();
}

void DBusMenuAdaptor::setItems(const QList<TrayMenuItem> &items)
{
    m_items = items;
    // The revision is raised before the signal goes out, so a host that calls GetLayout in
    // response gets the same number back. Parent 0 declares the whole tree changed.
    Q_EMIT LayoutUpdated(++m_revision, 0);
}

// Builds the full set for the entry, then filters it. Asking a text entry for "label" and "type"
// yields only "label", since a name the entry lacks is left out. An unknown id yields an empty
// map.
QVariantMap DBusMenuAdaptor::propertiesOf(int id, const QStringList &names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (known(id)) {
        const TrayMenuItem &item = m_items.at(id - 1);
        if (item.separator)
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        else
            all.insert(QStringLiteral("label"), item.label);
    }
    if (names.isEmpty())
        return all;
    QVariantMap wanted;
    for (const QString &name : names) {
        if (all.contains(name))
            wanted.insert(name, all.value(name));
    }
    return wanted;
}

// An unknown parent is answered with the root. As the tree is one level deep, any depth other than
// 0 gives the same result: with three entries, parent 0 and depth -1 return children 1, 2 and 3.
uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                DBusMenuLayout &layout)
{
    layout = DBusMenuLayout{known(parentId) ? parentId : 0, {}, {}};
    layout.properties = propertiesOf(layout.id, propertyNames);
    // Only the root has entries; a depth of 0 asks for the node alone.
    if (layout.id == 0 && recursionDepth != 0) {
        for (int id = 1; id <= m_items.size(); ++id)
            layout.children.append(DBusMenuLayout{id, propertiesOf(id, propertyNames), {}});
    }
    return m_revision;
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int> &ids,
                                                               const QStringList &propertyNames)
{
    DBusMenuItemPropertiesList found;
    for (int id : ids) {
        if (known(id))
            found.append(DBusMenuItemProperties{id, propertiesOf(id, propertyNames)});
    }
    return found;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    return QDBusVariant(propertiesOf(id, {name}).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    // The order of the tests matters: the id must be between 1 and the list's size before at(id -
    // 1) is evaluated. With three entries, id 3 reads index 2, while the root's id 0 stops at the
    // second test.
    if (eventId != QLatin1String("clicked") || id < 1 || !known(id) || m_items.at(id - 1).separator)
        return;
    if (m_clicked)
        m_clicked(m_items.at(id - 1).key);
}

// Answers the ids that match no entry. With three entries, events for 3 and 7 handle 3 and return
// 7. The root counts as known, and Event then ignores it.
QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEvents &events)
{
    QList<int> unknown;
    for (const DBusMenuEvent &event : events) {
        if (known(event.id))
            Event(event.id, event.eventId, event.data, event.timestamp);
        else
            unknown.append(event.id);
    }
    return unknown;
}

// False tells the host that its copy needs no refresh before showing; changes are announced by
// setItems instead.
bool DBusMenuAdaptor::AboutToShow(int) { return false; }

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    for (int id : ids) {
        if (!known(id))
            idErrors.append(id);
    }
    // The empty list means that no entry needs an update; unknown ids are reported through
    // idErrors.
    return {};
}
