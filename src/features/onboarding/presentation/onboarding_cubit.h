#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// Whether the user has seen the onboarding. One root controller for the process, created on its
/// first lookup (the splash's), which starts the stored-flag check.
///
/// States: false at creation; then the stored flag once the check completes (`checked` turns true and
/// `stateChanged` fires even when the value stays false, so a listener always hears the answer); true
/// after `userIsOnboarded`. A failure reads as false.
class OnboardingCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY stateChanged)

public:
    static OnboardingCubit &instance();
    static OnboardingCubit *create(QQmlEngine *, QJSEngine *);

    /// A cubit of its own (tests). Runs `userAlreadyOnboarded()` at once.
    /// Takes a parent on purpose: Qt 6.4 builds its own copy of a default-constructible singleton type
    /// instead of asking `create`, and QML must see the process's one.
    explicit OnboardingCubit(QObject *parent);

    bool state() const { return m_state; }
    /// Whether the stored flag has been read (so `state` is the real answer).
    bool checked() const { return m_checked; }

    QCoro::Task<> userAlreadyOnboarded();
    /// "Let's get started": records the flag (started, not awaited; it emits true) and replaces the
    /// onboarding with the route named "home", which the guard turns into "/login" without a session.
    Q_INVOKABLE void getStarted();
    QCoro::Task<> userIsOnboarded();

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(bool value);

    bool m_state = false;
    bool m_checked = false;
    bool m_emitted = false;
};
