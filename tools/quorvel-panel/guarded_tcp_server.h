#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>

/// How large a request may be, checked as its bytes arrive.
struct BodyLimits
{
    /// Every body unless a path below says otherwise.
    qint64 defaultBytes = 64 * 1024;
    /// Larger limits for paths that begin with the given text (the speed test's upload).
    QList<QPair<QByteArray, qint64>> byPathPrefix;
    /// The request line and headers together.
    qint64 headerBytes = 16 * 1024;

    qint64 limitFor(const QByteArray &path) const;
};

/// The listening socket of the panel's HTTP servers. QHttpServer 6.4 buffers a whole request body before
/// any route runs, so a limit checked in a route comes after the memory is spent; this server reads each
/// request's head on the connection itself, in front of QHttpServer, and answers 413 (body over the
/// limit), 411 (chunked bodies, which no route takes), 431 (head too long) or 400 (a head that cannot be
/// read) and closes the connection before the body arrives. Every request on a kept-alive connection is
/// checked, not only the first.
///
/// Use: `listen`, then `QHttpServer::bind`, then `armAfterBind` (it must see each new connection after
/// QHttpServer has taken it, to know how far QHttpServer has read).
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit GuardedTcpServer(BodyLimits limits, QObject *parent = nullptr);

    void armAfterBind();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    BodyLimits m_limits;
    /// The framers of connections QHttpServer has not taken yet.
    QList<QPointer<QObject>> m_unarmed;
    bool m_armed = false;
};
