#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// One finished system program.
struct CommandResult
{
    int exitCode = -1;
    QByteArray output;
    QByteArray error;

    bool ok() const { return exitCode == 0; }
    /// "program args: what it said", for one line of a log.
    QString describe(const QString &program, const QStringList &arguments) const;
};

/// Runs `program` with `arguments` (no shell: every argument reaches the program as it is), writes
/// `input` to its standard input, and waits at most `timeoutMs`; a program still running then is
/// killed and reported as failed.
CommandResult runCommand(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                         int timeoutMs = 15000);
