/*
 * Turns the shared lookup state into text ready for display and starts lookups for the page.
 * Nothing is cached here: the getters read the bloc's current state on demand, and its change
 * signal is passed on as `changed`, which makes QML read them again.
 */
#include "features/network_info/presentation/network_info_screen.h"

#include <QTimer>

namespace {

const QString NotAvailable = QStringLiteral("N/A");

} // namespace

NetworkInfoScreen::NetworkInfoScreen(QObject *parent)
    : NetworkInfoScreen(NetworkInfoBloc::instance(), parent)
{
}

NetworkInfoScreen::NetworkInfoScreen(NetworkInfoBloc &bloc, QObject *parent)
    : QObject(parent)
    , m_bloc(bloc)
{
    connect(&m_bloc, &NetworkInfoBloc::stateChanged, this, &NetworkInfoScreen::changed);
}

void NetworkInfoScreen::componentComplete()
{
    // The zero timer puts the lookup off to a later event loop turn, after the component's
    // completion has returned; with `this` as context it is dropped if the page is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { m_bloc.add(GetNetworkInfo{}); });
}

QString NetworkInfoScreen::errorMessage() const
{
    const std::optional<QString> &message = m_bloc.state().message;
    return message && !message->isEmpty() ? *message : QStringLiteral("Something went wrong");
}

QString NetworkInfoScreen::field(std::optional<QString> NetworkInfoEntity::*member) const
{
    const std::optional<NetworkInfoEntity> &entity = m_bloc.state().networkInfoEntity;
    if (!entity)
        return NotAvailable;
    // Either the whole result or this one field can be absent.
    return ((*entity).*member).value_or(NotAvailable);
}

QString NetworkInfoScreen::location() const
{
    return field(&NetworkInfoEntity::city) + QStringLiteral(", ") + field(&NetworkInfoEntity::regionName)
           + QStringLiteral(", ") + field(&NetworkInfoEntity::country);
}

void NetworkInfoScreen::refresh() { m_bloc.add(GetNetworkInfo{}); }
