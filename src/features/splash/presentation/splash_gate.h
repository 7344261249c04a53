#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The splash's decision, alive exactly as long as the splash page: once the onboarding flag is known
/// and start-up has finished (the window shows the splash while start-up still waits, for the keyring
/// say), it goes to "/home" (signed in) or "/login" (signed out) when the flag is set, else to
/// "/onboarding".
///
/// The flag is read once per process, when the splash first looks the cubit up. A splash shown again
/// later (after Retry, "Back to home" or a lifted block) decides at once from the flag already known;
/// after that it follows every state the cubit emits while the page is shown.
class SplashGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SplashGate(QObject *parent = nullptr);

    /// Where the splash leads for a known flag and the current session.
    static QString target(bool onboarded, bool signedIn);

private:
    void decide();
};
