#pragma once

#include "core/services/vpn/process_runner.h"

#include <QProcess>
#include <QStringList>

/// Runs a program to the end, at most `timeoutMs`; a program that cannot start or overruns answers -1.
/// For the end-to-end tests, which build and probe their namespaces step by step.
inline ProcessOutput runSync(const QString &program, const QStringList &arguments,
                             const QByteArray &input = {}, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return {-1, {}, process.errorString().toUtf8()};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return {-1, process.readAllStandardOutput(), "timed out: " + process.readAllStandardError()};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// `command` run inside the network namespace `ns` (`ip netns exec`).
inline ProcessOutput inNs(const QString &ns, const QStringList &command, const QByteArray &input = {})
{
    return runSync(QStringLiteral("ip"),
                   QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command, input);
}
