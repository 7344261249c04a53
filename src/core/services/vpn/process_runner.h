#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <stdexcept>

/// What a finished child process left behind.
struct ProcessOutput
{
    int exitStatus = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

/// A system program that could not be started, or that ended in a way its caller counts as failure.
class ProcessError : public std::runtime_error
{
public:
    ProcessError(QString executable, QStringList arguments, QString message, int exitStatus)
        : std::runtime_error(message.toStdString())
        , m_executable(std::move(executable))
        , m_arguments(std::move(arguments))
        , m_message(std::move(message))
        , m_exitStatus(exitStatus)
    {
    }

    const QString &executable() const { return m_executable; }
    const QStringList &arguments() const { return m_arguments; }
    const QString &message() const { return m_message; }
    int exitStatus() const { return m_exitStatus; }

private:
    QString m_executable;
    QStringList m_arguments;
    QString m_message;
    int m_exitStatus;
};

/// The seam through which the tunnel backend runs system programs. The real runner starts child
/// processes; tests script exit statuses and output.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;

    /// Runs `program` with `arguments` as separate words (no shell). When `input` is given it is written
    /// to the program's standard input, which is then closed; otherwise standard input is closed at
    /// once. Completes when the program has exited, with its exit status and everything it wrote.
    /// Throws `ProcessError` (exit status -1) when the program cannot be started or crashes.
    virtual QCoro::Task<ProcessOutput> run(QString program, QStringList arguments, QByteArray input = {}) = 0;

    /// Runs a whole command line: splits it into words (quotes group words), runs the first word with
    /// the rest as arguments, and throws `ProcessError` when the exit status is not 0 (its message is
    /// the trimmed standard error, or a plain statement of the status when that is empty).
    QCoro::Task<ProcessOutput> runCommandLine(QString commandLine);
};
