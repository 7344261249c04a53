/*
 * Runs a command typed in a terminal by asking the Quorvel process that is already up, through
 * blocking D-Bus calls. isCommand() only looks at the raw arguments; run() parses them in full,
 * builds a Client and returns the exit status its method answers. Inside Client each request
 * passes through call(), which repeats it while the other side is starting, and an unusable reply
 * passes through failure(), which prints it and picks the status. The steps of `connect` up to the
 * connection share one deadline, so a slow start leaves less time for the rest.
 */
#include "app/cli/command_line.h"

#include "core/services/desktop/control_bus.h"
#include "core/services/desktop/vpn_control.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <variant>

namespace {

// The exit statuses and the 30 s are plain text here, so a change to `Exit` or `ConnectWaitMs` has
// to be repeated in this string.
const char *const UsageText =
    "Usage: quorvel [--background]\n"
    "       quorvel status [--json]\n"
    "       quorvel connect [LOCATION] [--json]\n"
    "       quorvel disconnect [--json]\n"
    "       quorvel locations [--json]\n"
    "\n"
    "Without a command, opens the Quorvel window (or raises the one already open);\n"
    "--background starts with the tray icon only.\n"
    "\n"
    "Commands talk to the running Quorvel:\n"
    "  status       the connection's stage, location, start time and address\n"
    "  connect      connects to LOCATION (an id, city or country), or else to the\n"
    "               remembered location or the recommended one; starts Quorvel in\n"
    "               the background when it is not running and waits up to 30 s\n"
    "  disconnect   disconnects (and lifts a block after a lost connection)\n"
    "  locations    lists the locations; premium ones are marked\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error or unknown or ambiguous location,\n"
    "3 Quorvel is not running, 4 refused by Quorvel (the reason is printed).\n";

// Both isCommand() and run() test against this list. A name added here also needs its own branch
// in run(), where whatever is left over at the end disconnects.
const QStringList Commands = {QStringLiteral("status"), QStringLiteral("connect"),
                              QStringLiteral("disconnect"), QStringLiteral("locations")};

// Results go to stdout and messages to stderr, so a script that reads the output never finds an
// error text in it.
void out(const QString &text) { std::fputs(qPrintable(text + u'\n'), stdout); }
void err(const QString &text) { std::fputs(qPrintable(text + u'\n'), stderr); }

// Holds the bus connection and the output format for one command. The methods that carry out a
// command print their own result and answer an exit status, so run() has nothing to add.
class Client
{
public:
    explicit Client(bool json)
        : m_bus(QDBusConnection::sessionBus())
        , m_json(json)
    {
        ControlBus::registerTypes();
    }

    // The connection is tested first because interface() is null without a bus; no bus therefore
    // counts as not running.
    bool running() const
    {
        return m_bus.isConnected() && m_bus.interface()->isServiceRegistered(ControlBus::ServiceName).value();
    }

    /// Calls `method`, retrying while the client is still starting, until `deadline`.
    QDBusMessage call(const QString &method, const QVariantList &arguments, QDeadlineTimer deadline)
    {
        for (;;) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                ControlBus::ServiceName, ControlBus::ObjectPath, ControlBus::InterfaceName, method);
            message.setArguments(arguments);
            // An expired deadline has 0 ms left, and the lower bound turns that into 1 ms, so one
            // attempt is still made. With 12 s left the timeout is 12000. A deadline without end
            // reports -1 and would also become 1 ms, so callers pass finite ones.
            const int timeout =
                int(std::clamp<qint64>(deadline.remainingTime(), 1, CommandLine::ConnectWaitMs));
            QDBusMessage reply = m_bus.call(message, QDBus::Block, timeout);
            const bool starting =
                reply.type() == QDBusMessage::ErrorMessage
                && reply.errorName() == ControlBus::ErrorPrefix + QStringLiteral("Starting");
            // Any other reply, good or bad, ends the loop at once. A "Starting" error that
            // outlasts the deadline is returned too, and failure() then reports it as Refused
            // because it carries the prefix.
            if (!starting || deadline.hasExpired())
                return reply;
            QThread::msleep(250);
        }
    }

    /// Prints a refusal or a failure; answers its exit status.
    int failure(const QDBusMessage &reply, const char *what)
    {
        // Errors under the client's own prefix come with a text meant for the user and are printed
        // unchanged; the bus's own errors get a sentence around them below.
        if (reply.errorName().startsWith(ControlBus::ErrorPrefix)) {
            err(reply.errorMessage());
            return CommandLine::Refused;
        }
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
            err(QStringLiteral("Quorvel did not answer in time (%1).").arg(QLatin1String(what)));
            return CommandLine::Failed;
        }
        err(QStringLiteral("Quorvel could not be asked (%1): %2")
                .arg(QLatin1String(what), reply.errorMessage()));
        return CommandLine::Failed;
    }

    /// Prints the status: as JSON with --json, else `lead` of it when given, else every field.
    int printStatus(QDeadlineTimer deadline, const std::function<QString(const QVariantMap &)> &lead = {})
    {
        const QDBusMessage reply = call(QStringLiteral("Status"), {}, deadline);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return failure(reply, "status");
        const auto status = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        // JSON takes precedence over `lead`, so `connect --json` and `disconnect --json` print the
        // whole status map instead of a sentence.
        if (m_json) {
            out(QString::fromUtf8(
                QJsonDocument(QJsonObject::fromVariantMap(status)).toJson(QJsonDocument::Compact)));
            return CommandLine::Ok;
        }
        if (lead) {
            out(lead(status));
            return CommandLine::Ok;
        }
        const auto field = [&status](const char *key) { return status.value(QLatin1String(key)).toString(); };
        out(QStringLiteral("Stage: %1").arg(field("stage")));
        // The stage is printed even when empty, these fields only when they have a value. The key
        // doubles as the label: "since" becomes "Since: …".
        for (const char *key : {"location", "since", "address"}) {
            const QString value = field(key);
            if (!value.isEmpty()) {
                QString label = QLatin1String(key);
                label[0] = label[0].toUpper();
                out(QStringLiteral("%1: %2").arg(label, value));
            }
        }
        return CommandLine::Ok;
    }

    /// The catalogue, or the exit status of a failure to read it.
    std::variant<QList<ControlLocation>, int> locations(QDeadlineTimer deadline)
    {
        const QDBusMessage reply = call(QStringLiteral("Locations"), {}, deadline);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return failure(reply, "locations");
        return qdbus_cast<QList<ControlLocation>>(reply.arguments().constFirst());
    }

    // An int in the answer means locations() has already printed the failure, so it is passed on
    // without another message.
    int listLocations(QDeadlineTimer deadline)
    {
        const auto answer = locations(deadline);
        if (const int *status = std::get_if<int>(&answer))
            return *status;
        const auto &all = std::get<QList<ControlLocation>>(answer);
        if (m_json) {
            QJsonArray rows;
            for (const ControlLocation &location : all) {
                rows.append(QJsonObject{{QStringLiteral("id"), location.id},
                                        {QStringLiteral("city"), location.city},
                                        {QStringLiteral("country"), location.country},
                                        {QStringLiteral("name"), location.name},
                                        {QStringLiteral("locked"), location.locked}});
            }
            out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
        } else {
            printTable(all, stdout);
        }
        return CommandLine::Ok;
    }

    // Pads the first two columns to their longest entry; the negative field widths align to the
    // left. With the ids "de-1" and "us-12" the width is 5, so "de-1" gets one space of padding
    // before the two that separate the columns.
    static void printTable(const QList<ControlLocation> &locations, FILE *to)
    {
        qsizetype idWidth = 2;
        qsizetype cityWidth = 4;
        for (const ControlLocation &location : locations) {
            idWidth = std::max(idWidth, location.id.size());
            cityWidth = std::max(cityWidth, location.city.size());
        }
        for (const ControlLocation &location : locations) {
            const QString line =
                QStringLiteral("%1  %2  %3%4\n")
                    .arg(location.id, -int(idWidth))
                    .arg(location.city, -int(cityWidth))
                    .arg(location.country, location.locked ? QStringLiteral("  (premium)") : QString());
            std::fputs(qPrintable(line), to);
        }
    }

    // Starts the client if needed, turns `name` into an id, connects and then reports the status.
    int connectTo(const QString &name)
    {
        // Covers the start, the lookup and the connection together: if the start takes 4 s, 26 s
        // remain for the other two.
        const QDeadlineTimer deadline(CommandLine::ConnectWaitMs);
        if (!running() && !start(deadline))
            return CommandLine::Failed;
        QString id;
        // Without a name the lookup is skipped and an empty id is sent, which leaves the choice of
        // location to the client.
        if (!name.isEmpty()) {
            const auto answer = locations(deadline);
            if (const int *status = std::get_if<int>(&answer))
                return *status;
            const auto &all = std::get<QList<ControlLocation>>(answer);
            const QList<ControlLocation> matches = matchLocations(all, name);
            // Exactly one match is needed. With none the whole catalogue is shown, with several
            // only the candidates; both go to stderr, as text even with --json.
            if (matches.size() != 1) {
                err(matches.isEmpty()
                        ? QStringLiteral("No location is called \"%1\". The locations are:").arg(name)
                        : QStringLiteral("\"%1\" could be any of these locations:").arg(name));
                printTable(matches.isEmpty() ? all : matches, stderr);
                return CommandLine::Usage;
            }
            id = matches.constFirst().id;
        }
        const QDBusMessage reply = call(QStringLiteral("Connect"), {id}, deadline);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return failure(reply, "connect");
        // A fresh 5 s, since connecting may have used up nearly all of the shared deadline.
        return printStatus(QDeadlineTimer(5000), [](const QVariantMap &status) {
            const QString location = status.value(QStringLiteral("location")).toString();
            return location.isEmpty() ? QStringLiteral("Connected.")
                                      : QStringLiteral("Connected to %1.").arg(location);
        });
    }

    int disconnect()
    {
        const QDeadlineTimer deadline(CommandLine::ConnectWaitMs);
        const QDBusMessage reply = call(QStringLiteral("Disconnect"), {}, deadline);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return failure(reply, "disconnect");
        return printStatus(QDeadlineTimer(5000),
                           [](const QVariantMap &) { return QStringLiteral("Disconnected."); });
    }

private:
    /// Starts the client in the background and waits for it to appear on the bus.
    bool start(QDeadlineTimer deadline)
    {
        // Without a session bus the service could never be seen to appear, so nothing is launched.
        if (!m_bus.isConnected()) {
            err(QStringLiteral("There is no D-Bus session bus to reach Quorvel on."));
            return false;
        }
        // The child is this same executable. isCommand() answers false for a lone `--background`,
        // and being detached it outlives this command.
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--background")})) {
            err(QStringLiteral("Quorvel could not be started."));
            return false;
        }
        // Success means only that the service name is registered. The client may still answer
        // "Starting" after that, which call() waits out.
        while (!deadline.hasExpired()) {
            if (running())
                return true;
            QThread::msleep(100);
        }
        err(QStringLiteral("Quorvel did not start in time."));
        return false;
    }

    QDBusConnection m_bus;
    bool m_json;
};

} // namespace

namespace CommandLine {

// The first argument without a leading dash decides, unless a help option comes before it: `--json
// status` is a command, while `--background` alone or an unknown word is not.
bool isCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            return true;
        if (argument[0] != '-')
            return Commands.contains(QString::fromLocal8Bit(argument));
    }
    return false;
}

int run(int argc, char **argv)
{
    // Needed for arguments() and for the executable's path in start(). No event loop is run, as
    // the bus calls block. It is declared before the client and so outlives it.
    QCoreApplication app(argc, argv);
    QStringList words;
    bool json = false;
    // Options may stand anywhere among the words and are handled from left to right, so the first
    // help or unknown option settles the outcome.
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(UsageText, stdout);
            return Ok;
        }
        if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument.startsWith(u'-')) {
            err(QStringLiteral("quorvel: unknown option %1").arg(argument));
            std::fputs(UsageText, stderr);
            return Exit::Usage;
        } else {
            words.append(argument);
        }
    }
    const QString command = words.value(0);
    // Only `connect` takes a second word. `connect New York` has three words and is a usage error;
    // a name with a space has to be quoted.
    const qsizetype allowed = command == QLatin1String("connect") ? 2 : 1;
    if (!Commands.contains(command) || words.size() > allowed) {
        std::fputs(UsageText, stderr);
        return Exit::Usage;
    }

    Client client(json);
    // Handled before the running check, because `connect` is the one command that may start the
    // client itself.
    if (command == QLatin1String("connect"))
        return client.connectTo(words.value(1));
    if (!client.running()) {
        err(QStringLiteral("Quorvel is not running."));
        return NotRunning;
    }
    // Used by `status` alone; `locations` and `disconnect` get the longer wait.
    const QDeadlineTimer deadline(5000);
    if (command == QLatin1String("status"))
        return client.printStatus(deadline);
    if (command == QLatin1String("locations"))
        return client.listLocations(QDeadlineTimer(ConnectWaitMs));
    return client.disconnect();
}

} // namespace CommandLine
