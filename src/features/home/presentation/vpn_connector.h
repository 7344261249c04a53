#pragma once

#include "features/home/presentation/home_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class ConnectFlow;
class HomeBloc;
class PendingAnswer;
class ServersBloc;
class UpsellPolicy;

/// The home screen's connect button: what it shows, what a tap does, and what the screen does when a
/// connect ends. Lives as long as its button (so "the screen is still mounted" means this object still
/// exists).
///
/// A tap while connected disconnects. Otherwise it runs `ConnectFlow::connectSelected`, answering the
/// flow's question for the one-time disclosure itself (`disclosureRequested` asks the sheet,
/// `answerDisclosure` answers; declining stops, and so does this object going away meanwhile).
///
/// After each state of the home controller: when the tunnel has just come up, the post-connect offer is
/// considered (`UpsellPolicy`; when it says yes, `upsellRequested` fires 1.2 s later if the tunnel is
/// still up and this object still exists); when a new failure message arrives, a refusal for want of
/// premium ("PREMIUM_REQUIRED") reloads the catalogue and opens the premium gate ("connect_denied"),
/// any other shows one "Couldn't connect" toast.
class VpnConnector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    /// While busy the button has no tap action.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// What a screen reader says for the button: "Connect", "Connecting…", "Disconnecting…" or
    /// "Disconnect", following the stage.
    Q_PROPERTY(QString spokenName READ spokenName NOTIFY changed)
    /// What it adds: "Connected to Frankfurt, Germany for 12 minutes" ("for less than a minute", "for 1
    /// minute"; no duration while the start is not known) while connected, otherwise "".
    Q_PROPERTY(QString spokenDescription READ spokenDescription NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds UpsellDelay{1200};

    /// Over the application's controllers, connect flow and upsell policy.
    explicit VpnConnector(QObject *parent = nullptr);
    VpnConnector(HomeBloc &home, ServersBloc &servers, ConnectFlow &flow, UpsellPolicy &upsell,
                 QObject *parent = nullptr);
    ~VpnConnector() override;

    bool connected() const;
    bool busy() const;
    QString spokenName() const;
    QString spokenDescription() const;

    /// The button's tap (ignored while busy).
    Q_INVOKABLE void press();
    /// The disclosure sheet's answer (true: agreed). Ignored when nothing is being asked.
    Q_INVOKABLE void answerDisclosure(bool agreed);

    /// The connect flow of a tap that is not a disconnect; completes when it has sent what it sends.
    QCoro::Task<> connectFlow();
    /// True at once when the disclosure was accepted before; otherwise asks the sheet and answers what
    /// the user chose (false when this object goes away meanwhile).
    QCoro::Task<bool> showVpnDisclosure();

Q_SIGNALS:
    void changed();
    /// Show the disclosure sheet and answer through `answerDisclosure`.
    void disclosureRequested();
    /// Show the post-connect sheet.
    void upsellRequested();

private:
    void onHomeState();
    void checkUpsell();
    bool upsellEligible() const;

    HomeBloc &m_home;
    ServersBloc &m_servers;
    ConnectFlow &m_flow;
    UpsellPolicy &m_upsell;
    HomeState m_previous;
    QPointer<PendingAnswer> m_disclosure;
};
