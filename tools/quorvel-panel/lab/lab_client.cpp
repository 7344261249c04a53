/*
 * Drives the lab keeper, a root process, over newline-ended JSON, one request and one answer at a
 * time. A started keeper gets one end of a socket pair and an attached one brings its own two
 * descriptors; both ways then send the request that builds the lab. Peer requests share one
 * exchange routine that pairs answers with requests by order alone, so a missing answer ends the
 * use of the lab for good. Stopping ends the keeper's input and waits for the end of its output,
 * which comes once the keeper has exited.
 */
#include "lab/lab_client.h"

#include "lab/system_command.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

/// How the keeper (`program` with `arguments`) is run from here: directly when this process is root,
/// else through `sudo -n` (never a password prompt from a program in the background), when sudo allows
/// exactly this command. Nothing with `reason` when neither works.
std::optional<QStringList> keeperCommand(const QString &program, const QStringList &arguments,
                                         QString &reason)
{
    if (::geteuid() == 0)
        return QStringList{program} + arguments;
    const QStringList command = QStringList{program} + arguments;
    // With `-l` sudo only tells whether it would allow this command, without running it; `-n`
    // makes it fail rather than ask for a password.
    if (!runCommand(QStringLiteral("sudo"), QStringList{QStringLiteral("-n"), QStringLiteral("-l")} + command,
                    {}, 5000)
             .ok()) {
        reason =
            QStringLiteral("no root rights for the lab's keeper (not root, and `sudo -n` does not allow it)");
        return std::nullopt;
    }
    // The program to launch comes first, so callers split the list with `takeFirst`.
    return QStringList{QStringLiteral("sudo"), QStringLiteral("-n")} + command;
}

// Writes the whole of `bytes`, since one write may take only a part: if 4 of 10 bytes go out, the
// next round starts at offset 4 with 6 left. On false a part may already be sent, so the request
// cannot simply be repeated on the channel.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

LabClient::~LabClient() { stop(); }

bool LabClient::start(const QString &program, const QString &prefix, quint16 servicePort,
                      const QList<Exit> &exits, QString &reason)
{
    std::optional<QStringList> command =
        keeperCommand(program,
                      {QStringLiteral("--lab-keeper"), QStringLiteral("--lab-prefix"), prefix,
                       QStringLiteral("--service-port"), QString::number(servicePort),
                       QStringLiteral("--owner-pid"), QString::number(QCoreApplication::applicationPid())},
                      reason);
    if (!command)
        return false;
    // One socket pair carries both directions as the keeper's standard input and output; its
    // complaints reach our console on the standard error.
    int pair[2] = {-1, -1};
    // Close-on-exec keeps the panel's end out of the keeper; with a copy of it the keeper would
    // not see its input end when the panel dies. The copies `dup2` makes in the child lack the
    // flag and survive the exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        reason = QStringLiteral("cannot make the keeper's channel");
        return false;
    }
    const int child = pair[1];
    m_keeper.setProcessChannelMode(QProcess::ForwardedChannels);
    m_keeper.setInputChannelMode(QProcess::ForwardedInputChannel);
    m_keeper.setChildProcessModifier([child] {
        ::dup2(child, STDIN_FILENO);
        ::dup2(child, STDOUT_FILENO);
    });
    // `start` takes the list by reference, so it sees the arguments without the program whichever
    // argument is evaluated first. The child's end is closed here afterwards: while the panel held
    // it, reading would not report the keeper's exit.
    m_keeper.start(command->takeFirst(), *command);
    ::close(child);
    m_from = m_to = pair[0];
    if (!m_keeper.waitForStarted(10000)) {
        reason = QStringLiteral("the lab keeper did not start: %1").arg(m_keeper.errorString());
        closeChannels();
        return false;
    }
    return up(exits, reason);
}

// `m_keeper` stays unused here, so `stop` has no process to wait for. The descriptors are closed
// even when the build fails, because `up` then calls `stop`.
bool LabClient::attach(int fromKeeper, int toKeeper, const QList<Exit> &exits, QString &reason)
{
    m_from = fromKeeper;
    m_to = toKeeper;
    return up(exits, reason);
}

// Runs to the end within 60 seconds and needs no channel. A keeper that finds a running lab with
// this prefix exits with 1, which comes back as false with the reason.
bool LabClient::cleanLeftovers(const QString &program, const QString &prefix, QString &reason)
{
    std::optional<QStringList> arguments = keeperCommand(
        program,
        {QStringLiteral("--lab-keeper"), QStringLiteral("--lab-prefix"), prefix, QStringLiteral("--clean")},
        reason);
    if (!arguments)
        return false;
    const QString launcher = arguments->takeFirst();
    const CommandResult result = runCommand(launcher, *arguments, {}, 60000);
    if (!result.ok())
        reason = result.describe(launcher, *arguments);
    return result.ok();
}

bool LabClient::up(const QList<Exit> &exits, QString &reason)
{
    Json list = Json::array();
    for (const Exit &exit : exits)
        list.push_back(
            Json{{"code", exit.code.toStdString()}, {"privateKey", exit.privateKey.toStdString()}});
    m_running = true; // for the one call that builds it
    // Building starts several programs and waits for each to be ready, hence far more time than
    // the 10 seconds of the peer requests.
    const std::optional<Json> answer = call(Json{{"cmd", "up"}, {"exits", list}}, 90000);
    if (!answer || !answer->value("ok", false)) {
        reason =
            answer ? QString::fromStdString(answer->value("error", std::string("the lab could not be built")))
                   : QStringLiteral("the lab keeper did not answer");
        // A keeper that refused is still running and waiting for requests, so it is ended here
        // too.
        stop();
        return false;
    }
    m_netem = answer->value("netem", false);
    m_hostAddress = QString::fromStdString(answer->value("hostAddress", std::string()));
    return true;
}

// One descriptor may serve both directions and must be closed once only: its number could already
// belong to something else at a second close. The -1 makes repeated calls harmless.
void LabClient::closeChannels()
{
    if (m_from >= 0)
        ::close(m_from);
    if (m_to >= 0 && m_to != m_from)
        ::close(m_to);
    m_from = m_to = -1;
}

void LabClient::stop()
{
    m_running = false;
    // Only the writing direction ends here; reading stays open, because the end of the keeper's
    // output is the sign that it has finished.
    if (m_to >= 0) {
        // The end of its input tells the keeper to remove the lab; it closes its side when done.
        if (m_to == m_from)
            ::shutdown(m_to, SHUT_WR);
        else {
            ::close(m_to);
            m_to = -1;
        }
        QElapsedTimer clock;
        clock.start();
        char sink[4096];
        while (m_from >= 0 && clock.elapsed() < 30000) {
            pollfd input = {m_from, POLLIN, 0};
            if (::poll(&input, 1, 500) < 0 && errno != EINTR)
                break;
            // Zero means a timeout or an interrupted poll. A hang-up sets a bit here even without
            // data, and the read below then returns 0.
            if (input.revents == 0)
                continue;
            const ssize_t n = ::read(m_from, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
    }
    closeChannels();
    if (m_keeper.state() == QProcess::NotRunning)
        return;
    // At worst this adds 5 + 10 + 2 = 17 seconds. `terminate` comes before `kill` because the
    // keeper catches SIGTERM and still removes its lab.
    if (!m_keeper.waitForFinished(5000)) {
        m_keeper.terminate();
        if (!m_keeper.waitForFinished(10000))
            m_keeper.kill();
        m_keeper.waitForFinished(2000);
    }
}

bool LabClient::running() const { return m_running && m_from >= 0; }

// Answers the next JSON object the keeper sends, or nothing after a timeout, a closed channel or a
// failed write.
std::optional<Json> LabClient::call(const Json &request, int timeoutMs)
{
    if (!running())
        return std::nullopt;
    if (writeAll(m_to, Http::dump(request) + '\n')) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // The buffer is searched before polling, as an earlier read may already have brought
            // the line. A line that is not a JSON object is dropped and the wait goes on.
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                const std::optional<Json> answer = Http::parse(line);
                if (answer && answer->is_object())
                    return answer;
                continue;
            }
            pollfd input = {m_from, POLLIN, 0};
            // Waits at most 500 ms or the time left: with 9800 of 10000 ms gone, 200. The lower
            // bound of 1 matters when the time has just run out, since a negative timeout would
            // wait without end.
            const int ready =
                ::poll(&input, 1, int(qMax<qint64>(1, qMin<qint64>(500, timeoutMs - clock.elapsed()))));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(m_from, chunk, sizeof chunk);
            if (n == 0 || (n < 0 && errno != EINTR))
                break; // the keeper is gone
            if (n > 0)
                m_buffer.append(chunk, qsizetype(n));
            if (m_buffer.size() > 1 << 20)
                break; // no answer is this long
        }
    }
    // An answer that never came leaves the exchange out of step: the lab is given up.
    std::fprintf(stderr, "quorvel-panel: the exit lab stopped answering; connecting is off\n");
    // The descriptors stay open until `stop`, so the keeper holds its lab until then.
    m_running = false;
    return std::nullopt;
}

// `error` may be null. It gets the keeper's own words for a refusal, and one common text when the
// lab is off or did not answer.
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
    // The `qint64` defaults also set the type read, so a count such as 3,000,000,000 is kept
    // whole. The counters are the exit's: `rx` is what it received from the peer.
    return PeerStats{answer->value("rx", qint64(0)), answer->value("tx", qint64(0)),
                     answer->value("handshake", qint64(0))};
}
