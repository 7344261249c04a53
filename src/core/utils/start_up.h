#pragma once

#include <QObject>

/// Whether the start-up sequence is still bringing services up while the window already shows.
///
/// The window (with the splash) appears before the steps that may wait on the user, such as a keyring
/// asking to be unlocked; the first screen that follows the splash must still see every service started.
/// States: idle (created; also wherever no start-up sequence runs, such as tests and tools), running
/// (`begin`), finished (`finish`, which fires `finished` once). Idle and finished both read as not
/// running.
class StartUp : public QObject
{
    Q_OBJECT

public:
    static StartUp &instance();

    bool running() const { return m_running; }
    void begin() { m_running = true; }
    void finish()
    {
        if (!m_running)
            return;
        m_running = false;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    StartUp() = default;
    bool m_running = false;
};
