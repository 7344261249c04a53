/*
 * Runs one program to its end, blocking the caller, and turns its outcome into a CommandResult.
 * Each early return leaves exitCode at -1, so ok() is false, with the reason in error.
 */
#include "lab/system_command.h"

#include <QProcess>

QString CommandResult::describe(const QString &program, const QStringList &arguments) const
{
    QString said = QString::fromUtf8(error.isEmpty() ? output : error).trimmed();
    said.replace(QLatin1Char('\n'), QStringLiteral("; "));
    return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
           + (said.isEmpty() ? QStringLiteral("exit status %1").arg(exitCode) : said);
}

CommandResult runCommand(const QString &program, const QStringList &arguments, const QByteArray &input,
                         int timeoutMs)
{
    CommandResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.error = process.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    // Sends end of input; a program that reads until then would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        result.error = "timed out";
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    // A crashed program has no meaningful exit code, so it counts as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
