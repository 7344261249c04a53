#include "core/services/vpn/system_process_runner.h"

#include <QCoro/QCoroSignal>
#include <QProcess>

#include <memory>

QCoro::Task<ProcessOutput> SystemProcessRunner::run(QString program, QStringList arguments, QByteArray input)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    // Starting ends in Running or, when the program cannot be run, NotRunning (at once, not after a
    // time-out).
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        throw ProcessError(program, arguments,
                           QStringLiteral("Could not start %1: %2").arg(program, process->errorString()), -1);
    }
    if (!input.isEmpty())
        process->write(input);
    process->closeWriteChannel();
    // A system program may wait on the user (an authorisation dialog): no time limit here; callers that
    // need one bound the whole operation.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    if (process->exitStatus() == QProcess::CrashExit) {
        throw ProcessError(program, arguments, QStringLiteral("%1 crashed").arg(program), -1);
    }
    ProcessOutput output;
    output.exitStatus = process->exitCode();
    output.standardOutput = process->readAllStandardOutput();
    output.standardError = process->readAllStandardError();
    co_return output;
}
