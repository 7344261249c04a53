#pragma once

#include "core/services/vpn/process_runner.h"

/// Runs system programs as child processes of the client, awaited on the UI thread.
class SystemProcessRunner : public ProcessRunner
{
public:
    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments, QByteArray input = {}) override;
};
