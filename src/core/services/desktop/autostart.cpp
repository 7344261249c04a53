#include "core/services/desktop/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString AutostartEntryName = QStringLiteral("com.kestrune.quorvel.desktop");

// A desktop entry's Exec argument is quoted when it holds a reserved character; inside the quotes ",
// `, $ and \ are escaped with a backslash.
QString execQuoted(const QString &argument)
{
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        plain = plain && !Reserved.contains(c);
    if (plain)
        return argument;
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

} // namespace

namespace Autostart {

QString entryPath()
{
    // Not QStandardPaths::ConfigLocation: it is the same folder, but tests switch it to a test folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + AutostartEntryName;
}

bool enabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A few hundred bytes of ours; a larger file is someone else's and read only as far as this.
    for (const QByteArray &line : file.read(qint64(64) * 1024).split('\n')) {
        if (line.trimmed() == "Hidden=true")
            return false;
    }
    return true;
}

QString setEnabled(bool on)
{
    const QString path = entryPath();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("Could not remove %1.").arg(path);
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Could not create %1.").arg(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry(program())) < 0 || !file.commit())
        return QStringLiteral("Could not write %1.").arg(path);
    return {};
}

QByteArray entry(const QString &program)
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quorvel\n"
                             "Comment=Start Quorvel in the background when you log in\n")
           + "Exec=" + execQuoted(program).toUtf8() + " --background\n"
           + QByteArrayLiteral("Icon=com.kestrune.quorvel\n"
                               "Terminal=false\n"
                               "Categories=Network;\n"
                               "X-GNOME-Autostart-enabled=true\n");
}

QString program()
{
    const QString running = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("quorvel"));
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(running).canonicalFilePath())
        return QStringLiteral("quorvel");
    return running.isEmpty() ? QStringLiteral("quorvel") : running;
}

} // namespace Autostart
