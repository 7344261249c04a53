#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

/// Ending the process, whether or not its main loop runs yet.
///
/// `QCoreApplication::quit()` does nothing before `QCoreApplication::exec()` runs, yet the tray's "Quit
/// Quorvel" is live from early in start-up, while the later start-up steps wait in nested loops (a slow
/// panel keeps the bootstrap step waiting up to 30 s). A quit requested then is remembered: the start-up
/// step being waited for is left to finish on its own, start-up stops there, and the process ends, taking
/// the store lock with it. Before the root view has loaded no window has appeared; the later steps (the
/// keyring's, say) wait with the splash showing.
///
/// States: starting (before `exec`), running (inside `exec`); plus the flag `requested`, false at creation
/// and never reset.
class QuitRequest : public QObject
{
    Q_OBJECT

public:
    static QuitRequest &instance();

    /// Ends the main loop when it runs; during start-up ends the wait in progress and makes every later
    /// `awaitStep` and `exec` answer at once.
    void request();
    bool isRequested() const { return m_requested; }

    /// One awaited start-up step: a nested loop until `step` finishes, rethrowing its exception. Answers
    /// false, without waiting further, when a quit is requested before or during the wait.
    bool awaitStep(QCoro::Task<> step);

    /// The main loop. Answers 0 at once when a quit was requested during start-up, otherwise what
    /// `QCoreApplication::exec()` answers.
    int exec();

Q_SIGNALS:
    /// Internal: wakes the start-up wait in progress.
    void requested();

private:
    bool m_requested = false;
    bool m_running = false;
};
