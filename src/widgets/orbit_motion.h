#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QTimer;
class QVariantAnimation;

/// The rules of `OrbitConnectButton`: when it is enabled and alive, its label, and its three loops
/// (`spin` 60 s, `ping` and `halo`), each a forward repeat from 0 to 1 created on first use.
///
/// `syncMotion` runs once the inputs are first complete, whenever `motionAllowed` changes and whenever
/// `busy`, `connected` or `decorative` changes:
///   1. motion not allowed: stop all three where they are;
///   2. start `spin` when it is not running;
///   3. not alive: stop `ping` and `halo` and set both to 0;
///   4. `ping` at 1800 ms while busy, else 4000 ms; restarted when its period differs or it is stopped;
///   5. `halo` at 1200 ms while busy, else 2400 ms; the same rule.
class OrbitMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputsChanged)
    Q_PROPERTY(bool decorative READ decorative WRITE setDecorative NOTIFY inputsChanged)
    Q_PROPERTY(bool hasAction READ hasAction WRITE setHasAction NOTIFY inputsChanged)
    Q_PROPERTY(bool motionAllowed READ motionAllowed WRITE setMotionAllowed NOTIFY inputsChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY inputsChanged)
    Q_PROPERTY(bool alive READ alive NOTIFY inputsChanged)
    Q_PROPERTY(QString label READ label NOTIFY inputsChanged)
    Q_PROPERTY(qreal spin READ spin NOTIFY spinChanged)
    Q_PROPERTY(qreal ping READ ping NOTIFY pingChanged)
    Q_PROPERTY(qreal halo READ halo NOTIFY haloChanged)
    Q_PROPERTY(bool spinRunning READ spinRunning NOTIFY loopsChanged)
    Q_PROPERTY(bool pingRunning READ pingRunning NOTIFY loopsChanged)
    Q_PROPERTY(bool haloRunning READ haloRunning NOTIFY loopsChanged)
    Q_PROPERTY(int spinPeriod READ spinPeriod NOTIFY loopsChanged)
    Q_PROPERTY(int pingPeriod READ pingPeriod NOTIFY loopsChanged)
    Q_PROPERTY(int haloPeriod READ haloPeriod NOTIFY loopsChanged)

public:
    static constexpr int SpinMs = 60000;
    static constexpr int PingCalmMs = 4000;
    static constexpr int PingBusyMs = 1800;
    static constexpr int HaloCalmMs = 2400;
    static constexpr int HaloBusyMs = 1200;
    /// The spin's value moves in steps of 1/900 of a turn: 15 steps a second, under a pixel each for the
    /// fastest dot. The spin runs on a plain timer at that rate rather than on the animation driver,
    /// which would redraw the whole window at the display's rate for a turn that slow.
    static constexpr int SpinStepsPerLoop = SpinMs / 1000 * 15;

    explicit OrbitMotion(QObject *parent = nullptr);

    bool connected() const { return m_connected; }
    void setConnected(bool value);
    bool busy() const { return m_busy; }
    void setBusy(bool value);
    bool decorative() const { return m_decorative; }
    void setDecorative(bool value);
    bool hasAction() const { return m_hasAction; }
    void setHasAction(bool value);
    bool motionAllowed() const { return m_motionAllowed; }
    void setMotionAllowed(bool value);

    /// An action is given, and the button is neither busy nor decorative.
    bool enabled() const { return m_hasAction && !m_busy && !m_decorative; }
    /// Connected, busy or decorative: the rings ping and the halo breathes.
    bool alive() const { return m_connected || m_busy || m_decorative; }
    /// "Disconnect" while connected, otherwise "Connect" (busy or not); none when decorative.
    QString label() const;

    qreal spin() const { return m_spinValue; }
    qreal ping() const { return m_pingValue; }
    qreal halo() const { return m_haloValue; }
    bool spinRunning() const;
    bool pingRunning() const;
    bool haloRunning() const;
    int spinPeriod() const;
    int pingPeriod() const;
    int haloPeriod() const;

    /// Marks the inputs complete (QML calls it once its bindings are set) and syncs the loops.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void inputsChanged();
    void spinChanged();
    void pingChanged();
    void haloChanged();
    void loopsChanged();

private:
    QVariantAnimation *loop(QVariantAnimation *&slot, int periodMs, qreal *value, void (OrbitMotion::*notify)());
    QTimer *spinLoop();
    void resumeSpin();
    void pauseSpin();
    void spinTick();
    QVariantAnimation *pingLoop();
    QVariantAnimation *haloLoop();
    void syncMotion();
    void runAt(QVariantAnimation *animation, int periodMs);

    bool m_connected = false;
    bool m_busy = false;
    bool m_decorative = false;
    bool m_hasAction = false;
    bool m_motionAllowed = true;
    bool m_started = false;
    qreal m_spinValue = 0;
    qreal m_pingValue = 0;
    qreal m_haloValue = 0;
    QTimer *m_spin = nullptr;
    QElapsedTimer m_spinClock;
    /// Milliseconds of turn run before the last pause.
    qint64 m_spinRunMs = 0;
    QVariantAnimation *m_ping = nullptr;
    QVariantAnimation *m_halo = nullptr;
};
