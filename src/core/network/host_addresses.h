#pragma once

#include <QCoro/QCoroTask>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

/// Where a URL's host lives, for rules that must name it by address (the leak block keeps the panel
/// reachable this way).
struct HostAddresses
{
    /// The host's addresses as text; empty when it could not be resolved in time.
    QStringList addresses;
    /// The URL's port, or its scheme's (443 for https, 80 for http); 0 for anything else.
    quint16 port = 0;
};

/// Resolves the host of `url`: an address literal as it is, a name through the system's resolver,
/// waiting at most `timeout`. Never throws; an unreadable URL or a failed lookup answers no addresses.
QCoro::Task<HostAddresses> resolveHostAddresses(QString url,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(3));

/// Hands a lookup's answer to the awaiting task as a signal (QHostInfo answers through a slot).
class HostLookup : public QObject
{
    Q_OBJECT

public:
    void finish(const QHostInfo &info) { Q_EMIT finished(info); }

Q_SIGNALS:
    void finished(const QHostInfo &info);
};
