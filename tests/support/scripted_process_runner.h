#pragma once

#include "core/services/vpn/process_runner.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QRegularExpression>

#include <functional>

/// A process runner whose programs are scripted: each call is logged and answered by the first script
/// whose command line (program and arguments joined by spaces) starts with its prefix. Unscripted
/// programs exit 0 with no output. Like a real process, the answer comes from a later turn of the event
/// loop, so callers really suspend.
class ScriptedProcessRunner : public ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QByteArray input;
        QString line() const { return (QStringList{program} + arguments).join(QLatin1Char(' ')); }
    };

    /// `answer` runs when the call is made, so it can look at the file system at that moment; it may
    /// throw to play a program that cannot be started.
    void script(QString prefix, std::function<ProcessOutput(const Call &)> answer)
    {
        m_scripts.append({std::move(prefix), std::move(answer)});
    }
    void script(QString prefix, int exitStatus, QByteArray standardOutput = {}, QByteArray standardError = {})
    {
        script(std::move(prefix), [=](const Call &) {
            return ProcessOutput{exitStatus, standardOutput, standardError};
        });
    }
    /// Replaces earlier scripts for exactly this prefix.
    void rescript(const QString &prefix, int exitStatus, QByteArray standardOutput = {},
                  QByteArray standardError = {})
    {
        m_scripts.removeIf([&](const Script &s) { return s.prefix == prefix; });
        script(prefix, exitStatus, std::move(standardOutput), std::move(standardError));
    }

    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments, QByteArray input = {}) override
    {
        Call call{std::move(program), std::move(arguments), std::move(input)};
        m_calls.append(call);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const QString line = call.line();
        for (const Script &s : m_scripts) {
            if (line.startsWith(s.prefix))
                co_return s.answer(call);
        }
        co_return ProcessOutput{};
    }

    const QList<Call> &calls() const { return m_calls; }
    /// Forgets the calls made so far (the scripts stay).
    void clearCalls() { m_calls.clear(); }
    QStringList lines() const
    {
        QStringList out;
        for (const Call &c : m_calls)
            out.append(c.line());
        return out;
    }
    /// Lines that start with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const
    {
        return lines().filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

private:
    struct Script
    {
        QString prefix;
        std::function<ProcessOutput(const Call &)> answer;
    };
    QList<Script> m_scripts;
    QList<Call> m_calls;
};
