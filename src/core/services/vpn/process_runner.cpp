/*
 * Turns one command line into an awaited `run` call and an exit status other than 0 into a thrown
 * `ProcessError`; starting the program is left to the virtual `run`.
 */
#include "core/services/vpn/process_runner.h"

#include <QProcess>

QCoro::Task<ProcessOutput> ProcessRunner::runCommandLine(QString commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        throw ProcessError(QString(), {}, QStringLiteral("Empty command line"), -1);
    const QString program = words.takeFirst();
    // `words` holds only the arguments by now. A `ProcessError` thrown by `run` itself passes
    // through unchanged.
    ProcessOutput output = co_await run(program, words);
    if (output.exitStatus != 0) {
        QString message = QString::fromUtf8(output.standardError).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("\"%1\" exited with status %2").arg(commandLine).arg(output.exitStatus);
        throw ProcessError(program, words, message, output.exitStatus);
    }
    co_return output;
}
