#include "lab/lab_client.h"

#include "lab/system_command.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <cstdio>

LabClient::~LabClient() { stop(); }

bool LabClient::start(const QString &program, const QString &prefix, quint16 servicePort,
                      const QList<Exit> &exits, QString &reason)
{
    QStringList arguments = {program,
                             QStringLiteral("--lab-keeper"),
                             QStringLiteral("--lab-prefix"),
                             prefix,
                             QStringLiteral("--service-port"),
                             QString::number(servicePort),
                             QStringLiteral("--owner-pid"),
                             QString::number(QCoreApplication::applicationPid())};
    QString launcher;
    if (::geteuid() == 0) {
        launcher = arguments.takeFirst();
    } else {
        if (!runCommand(QStringLiteral("sudo"), {QStringLiteral("-n"), QStringLiteral("true")}, {}, 5000)
                 .ok()) {
            reason = QStringLiteral("no root rights (not root, and `sudo -n` asks for a password)");
            return false;
        }
        launcher = QStringLiteral("sudo");
        arguments.prepend(QStringLiteral("-n"));
    }
    // The keeper's complaints reach our console; its answers come on its output.
    m_keeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keeper.start(launcher, arguments);
    if (!m_keeper.waitForStarted(10000)) {
        reason = QStringLiteral("the lab keeper did not start: %1").arg(m_keeper.errorString());
        return false;
    }
    Json list = Json::array();
    for (const Exit &exit : exits)
        list.push_back(
            Json{{"code", exit.code.toStdString()}, {"privateKey", exit.privateKey.toStdString()}});
    const std::optional<Json> answer = call(Json{{"cmd", "up"}, {"exits", list}}, 90000);
    if (!answer || !answer->value("ok", false)) {
        reason =
            answer ? QString::fromStdString(answer->value("error", std::string("the lab could not be built")))
                   : QStringLiteral("the lab keeper did not answer");
        stop();
        return false;
    }
    m_running = true;
    m_netem = answer->value("netem", false);
    m_hostAddress = QString::fromStdString(answer->value("hostAddress", std::string()));
    return true;
}

void LabClient::stop()
{
    m_running = false;
    if (m_keeper.state() == QProcess::NotRunning)
        return;
    m_keeper.closeWriteChannel();
    if (!m_keeper.waitForFinished(30000)) {
        m_keeper.terminate();
        if (!m_keeper.waitForFinished(10000))
            m_keeper.kill();
        m_keeper.waitForFinished(2000);
    }
}

bool LabClient::running() const { return m_running && m_keeper.state() == QProcess::Running; }

std::optional<Json> LabClient::call(const Json &request, int timeoutMs)
{
    if (m_keeper.state() != QProcess::Running)
        return std::nullopt;
    m_keeper.write(Http::dump(request) + '\n');
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const std::optional<Json> answer = Http::parse(line);
            if (answer && answer->is_object())
                return answer;
            continue;
        }
        if (m_keeper.state() != QProcess::Running)
            break;
        m_keeper.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(500, timeoutMs - clock.elapsed()))));
        m_buffer += m_keeper.readAllStandardOutput();
    }
    // An answer that never came leaves the exchange out of step: the lab is given up.
    std::fprintf(stderr, "quorvel-panel: the exit lab stopped answering; connecting is off\n");
    m_running = false;
    return std::nullopt;
}

bool LabClient::addPeer(const QString &exitCode, const QString &publicKey, const QString &address,
                        QString *error)
{
    const std::optional<Json> answer = running() ? call(Json{{"cmd", "add"},
                                                             {"exit", exitCode.toStdString()},
                                                             {"publicKey", publicKey.toStdString()},
                                                             {"address", address.toStdString()}},
                                                        10000)
                                                 : std::nullopt;
    if (answer && answer->value("ok", false))
        return true;
    if (error)
        *error = answer ? QString::fromStdString(answer->value("error", std::string()))
                        : QStringLiteral("the lab is not running");
    return false;
}

bool LabClient::removePeer(const QString &exitCode, const QString &publicKey)
{
    if (!running())
        return false;
    const std::optional<Json> answer = call(
        Json{{"cmd", "remove"}, {"exit", exitCode.toStdString()}, {"publicKey", publicKey.toStdString()}},
        10000);
    return answer && answer->value("ok", false);
}

std::optional<ExitLab::PeerStats> LabClient::peerStats(const QString &exitCode, const QString &publicKey)
{
    if (!running())
        return std::nullopt;
    const std::optional<Json> answer =
        call(Json{{"cmd", "stats"}, {"exit", exitCode.toStdString()}, {"publicKey", publicKey.toStdString()}},
             10000);
    if (!answer || !answer->value("ok", false))
        return std::nullopt;
    return PeerStats{answer->value("rx", qint64(0)), answer->value("tx", qint64(0)),
                     answer->value("handshake", qint64(0))};
}
