// The client's window on a real X server: starts an Xvfb of its own (an X server without a GPU, like a
// VM, a remote desktop or a machine without a 3-D driver), runs the real start-up sequence with a
// measuring probe (bench_ui_display_process) once per case with no environment hints, and prints a
// table: the renderer the client chose, its CPU share and frames a second over the measuring window
// with the page at rest, the X server's CPU meanwhile, peak and settled RSS, and the frames and CPU
// while the window is hidden to the tray.
//
//   bench_ui_display [--case NAME]... [--runs N] [--seconds S] [--env NAME=VALUE]... [--client PATH]
//
// --case picks cases (all by default), --runs repeats each (figures are per run), --seconds sets the
// measuring windows (10 by default), --env hands the client a variable, for a comparison such as
// QT_QUICK_BACKEND=software. Cases: see ui_display_probe.cpp; a case whose page needs a prepared store
// gets it in `prepareHome` below.
//
// --client runs a plain client binary instead (this build's or an older one, to compare), measured from
// outside: CPU and RSS from /proc, frames from Qt's render-loop timing log (one line a frame). It cannot
// tell when the page is up or hide the window, so it measures from 7 s after the start and reports no
// hidden figures.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

const QStringList AllCases{QStringLiteral("signin"), QStringLiteral("onboarding"), QStringLiteral("home"),
                           QStringLiteral("home-connected"), QStringLiteral("tour")};

// Variables that would steer Qt's choice of platform or renderer: the client runs without them.
const QStringList Hints{
    QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("QT_QUICK_BACKEND"),
    QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("QSG_RENDER_LOOP"),
    QStringLiteral("QT_OPENGL"),       QStringLiteral("LIBGL_ALWAYS_SOFTWARE"),
    QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_LOGGING_RULES"),
    QStringLiteral("XDG_CONFIG_HOME"),
};

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15; the list starts at field 3.
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

class Xvfb
{
public:
    ~Xvfb() { stop(); }

    bool start()
    {
        const QString binary = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (binary.isEmpty()) {
            std::fprintf(stderr, "bench: Xvfb is not installed (Debian package xvfb)\n");
            return false;
        }
        for (int display = 90; display < 190; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            m_display = display;
            m_server.setProgram(binary);
            m_server.setArguments({QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                   QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-noreset")});
            m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_server.start();
            if (!m_server.waitForStarted(5000))
                return false;
            // Ready once its socket exists; give up after 10 s.
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            for (int i = 0; i < 200 && !QFile::exists(socket); ++i) {
                if (m_server.state() != QProcess::Running)
                    break;
                QThread::msleep(50);
            }
            if (QFile::exists(socket) && m_server.state() == QProcess::Running)
                return true;
            stop();
        }
        std::fprintf(stderr, "bench: Xvfb did not start\n");
        return false;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }

    QString display() const { return QStringLiteral(":%1").arg(m_display); }
    qint64 pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    int m_display = 0;
};

// Puts into HOME's store what the case's page needs.
bool prepareHome(const QString &caseName, const QString &home)
{
    const auto put = [&home](const QString &key, const QString &value) {
        QProcess tool;
        tool.start(QStringLiteral(QUORVEL_STORE_TOOL),
                   {QStringLiteral("--dir"), home, QStringLiteral("put"), key, value});
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit
               && tool.exitCode() == 0;
    };
    if (caseName == QLatin1String("onboarding"))
        return true;
    // The onboarding was seen on an earlier start: the splash leads to the sign-in page, or with a
    // session to the home screen (the probe's stand-in panel answers it), the connection disclosure
    // already accepted.
    if (!put(QStringLiteral("onboard"), QStringLiteral("true")))
        return false;
    if (caseName == QLatin1String("signin"))
        return true;
    return put(QStringLiteral("apiToken"), QStringLiteral("\"bench-session\""))
           && put(QStringLiteral("deviceId"), QStringLiteral("\"bench-device\""))
           && put(QStringLiteral("vpnDisclosureAccepted"), QStringLiteral("true"))
           && put(QStringLiteral("authUser"),
                  QStringLiteral(R"("{\"id\":7,\"email\":\"ada@example.test\",\"emailVerified\":true}")"));
}

using Figures = std::map<QString, QString>;

long procStatusKib(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// A plain client binary, measured from outside (see --client).
bool runExternal(const Xvfb &x, const QString &client, const QString &caseName, int seconds,
                 const QProcessEnvironment &env, Figures &out)
{
    QProcessEnvironment withLog = env;
    // One debug line per frame rendered, from every render loop (basic, threaded, software).
    withLog.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    QProcess app;
    app.setProcessEnvironment(withLog);
    app.start(client, {});
    if (!app.waitForStarted(10000))
        return false;
    int frames = 0;
    auto countFrames = [&] {
        const QByteArray text = app.readAllStandardError();
        for (const QByteArray &line : text.split('\n')) {
            if (line.contains("rendered") || line.contains("Frame"))
                ++frames;
        }
    };
    auto pump = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && app.state() == QProcess::Running) {
            app.waitForReadyRead(100);
            countFrames();
        }
    };
    pump(7000);
    const double cpu0 = processCpuSeconds(app.processId());
    const double x0 = processCpuSeconds(x.pid());
    const int frames0 = frames;
    pump(seconds * 1000);
    if (app.state() != QProcess::Running) {
        std::fprintf(stderr, "bench: the client ended early (%s)\n", qPrintable(caseName));
        return false;
    }
    out[QStringLiteral("renderer")] = QStringLiteral("(client)");
    out[QStringLiteral("shown_cpu_pct")] =
        QString::number(100.0 * (processCpuSeconds(app.processId()) - cpu0) / seconds, 'f', 2);
    out[QStringLiteral("shown_x_cpu_pct")] =
        QString::number(100.0 * (processCpuSeconds(x.pid()) - x0) / seconds, 'f', 2);
    out[QStringLiteral("shown_fps")] = QString::number(double(frames - frames0) / seconds, 'f', 2);
    out[QStringLiteral("peak_rss_kib")] = QString::number(procStatusKib(app.processId(), "VmHWM:"));
    out[QStringLiteral("settled_rss_kib")] = QString::number(procStatusKib(app.processId(), "VmRSS:"));
    app.kill();
    app.waitForFinished(5000);
    return true;
}

bool runCase(const Xvfb &x, const QString &caseName, int seconds, const QStringList &extraEnv,
             const QString &client, Figures &out)
{
    QTemporaryDir home;
    if (!home.isValid() || !prepareHome(caseName, home.path())) {
        std::fprintf(stderr, "bench: could not prepare the store for %s\n", qPrintable(caseName));
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &hint : Hints)
        env.remove(hint);
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("HOME"), home.path());
    // With no session bus, D-Bus would autolaunch one on the X server and GNOME Keyring would ask for a
    // password for a new keyring, which no one answers here; a user's desktop has its keyring unlocked.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/quorvel-bench-bus"));
    env.insert(QStringLiteral("QUORVEL_BENCH_CASE"), caseName);
    env.insert(QStringLiteral("QUORVEL_BENCH_SECONDS"), QString::number(seconds));
    for (const QString &pair : extraEnv)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    if (!client.isEmpty())
        return runExternal(x, client, caseName, seconds, env, out);

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(QUORVEL_UI_DISPLAY_PROBE), {});
    if (!probe.waitForStarted(10000))
        return false;

    // The X server's CPU over each measuring window, sampled as the probe announces them.
    const char *windows[] = {"shown", "hidden"};
    int window = 0;
    double xStart = 0;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = (2 * seconds + 90) * 1000LL;
    while (clock.elapsed() < limitMs) {
        if (!probe.waitForReadyRead(500) && probe.state() == QProcess::NotRunning)
            break;
        pending += probe.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (key == QLatin1String("window")) {
                const double now = processCpuSeconds(x.pid());
                if (value == QLatin1String("start")) {
                    xStart = now;
                } else if (window < 2) {
                    out[QString::fromLatin1(windows[window]) + QStringLiteral("_x_cpu_pct")] =
                        QString::number(100.0 * (now - xStart) / seconds, 'f', 2);
                    ++window;
                }
            } else if (!key.isEmpty()) {
                out[key] = value;
            }
        }
    }
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished(5000);
        std::fprintf(stderr, "bench: %s did not finish in time\n", qPrintable(caseName));
        return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QString mib(const Figures &f, const char *key)
{
    const auto it = f.find(QString::fromLatin1(key));
    return it == f.end() ? QStringLiteral("?") : QString::number(it->second.toDouble() / 1024.0, 'f', 1);
}

QString get(const Figures &f, const char *key)
{
    const auto it = f.find(QString::fromLatin1(key));
    return it == f.end() ? QStringLiteral("?") : it->second;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList chosen;
    QStringList extraEnv;
    QString client;
    int runs = 1;
    int seconds = 10;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--case") && hasValue)
            chosen << args.at(++i);
        else if (a == QLatin1String("--runs") && hasValue)
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--seconds") && hasValue)
            seconds = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--env") && hasValue && args.at(i + 1).contains(QLatin1Char('=')))
            extraEnv << args.at(++i);
        else if (a == QLatin1String("--client") && hasValue)
            client = args.at(++i);
        else {
            std::fprintf(stderr,
                         "usage: bench_ui_display [--case NAME]... [--runs N] [--seconds S] [--env "
                         "NAME=VALUE]... [--client PATH]\n"
                         "cases: %s\n",
                         qPrintable(AllCases.join(QLatin1String(", "))));
            return 2;
        }
    }
    if (chosen.isEmpty())
        chosen = AllCases;

    Xvfb x;
    if (!x.start())
        return 1;
    std::printf(
        "Real display: Xvfb %s, %d s windows after 2 s at rest; load average before: %s%s%s\n",
        qPrintable(x.display()), seconds, qPrintable(loadAverage()),
        extraEnv.isEmpty() ? "" : "; client environment: ", qPrintable(extraEnv.join(QLatin1Char(' '))));
    if (!client.isEmpty())
        std::printf("Client measured from outside: %s\n", qPrintable(client));
    std::printf("%-11s %-9s %8s %7s %8s %9s %11s %11s %10s %8s %10s\n", "case", "renderer", "cpu %", "fps",
                "X cpu %", "peak MiB", "settled MiB", "hidden fps", "hidden cpu", "page ms", "choice");
    int failures = 0;
    for (const QString &name : chosen) {
        for (int run = 0; run < runs; ++run) {
            Figures f;
            if (!runCase(x, name, seconds, extraEnv, client, f)) {
                std::printf("%-11s failed\n", qPrintable(name));
                ++failures;
                continue;
            }
            std::printf("%-11s %-9s %8s %7s %8s %9s %11s %11s %10s %8s %7s ms\n", qPrintable(name),
                        qPrintable(get(f, "renderer")), qPrintable(get(f, "shown_cpu_pct")),
                        qPrintable(get(f, "shown_fps")), qPrintable(get(f, "shown_x_cpu_pct")),
                        qPrintable(mib(f, "peak_rss_kib")), qPrintable(mib(f, "settled_rss_kib")),
                        qPrintable(get(f, "hidden_fps")), qPrintable(get(f, "hidden_cpu_pct")),
                        qPrintable(QString::number(get(f, "page_ms").toDouble(), 'f', 0)),
                        qPrintable(get(f, "gl_probe_ms")));
            if (f.count(QStringLiteral("renderer_basis")))
                std::printf("%-11s renderer chosen by: %s%s%s\n", "", qPrintable(get(f, "renderer_basis")),
                            get(f, "gl_renderer").isEmpty() ? "" : ", OpenGL renderer ",
                            qPrintable(get(f, "gl_renderer")));
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return failures == 0 ? 0 : 1;
}
