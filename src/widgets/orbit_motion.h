#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QTimer;

/// The rules of `OrbitConnectButton`: when it is enabled and alive, its label, and its three loops
/// (`spin` 60 s, `ping` and `halo`), each a forward repeat from 0 to 1 created on first use.
///
/// `syncMotion` runs once the inputs are first complete, whenever `motionAllowed`, `shown`, `orbitSize` or
/// `coreSize` changes and whenever `busy`, `connected` or `decorative` changes:
///   1. motion not allowed, or the button not shown: stop all three where they are;
///   2. start `spin` when it is not running;
///   3. not alive: stop `ping` and `halo` and set both to 0;
///   4. `ping` at 1800 ms while busy, else 4000 ms; restarted when its period or its steps differ or it
///      is stopped;
///   5. `halo` at 1200 ms while busy, else 2400 ms; the same rule.
///
/// The loops do not run on Qt Quick's animation driver: a running animation there makes the window
/// redraw at the display's rate, and on a software-rendered display that costs a full frame each time.
/// One plain timer steps the values instead, only as often as the eye needs: the spin 15 times a second;
/// the ping and halo as often as keeps the faster of the ping ring and the halo growing by at most a
/// pixel a step on a button of `orbitSize` with a core of `coreSize` (`pulseStepsPerSecond`), between
/// the spin's rate and `MaxPulseStepsPerSecond`. A loop resumed after a pause carries on from its value.
class OrbitMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputsChanged)
    Q_PROPERTY(bool decorative READ decorative WRITE setDecorative NOTIFY inputsChanged)
    Q_PROPERTY(bool hasAction READ hasAction WRITE setHasAction NOTIFY inputsChanged)
    Q_PROPERTY(bool motionAllowed READ motionAllowed WRITE setMotionAllowed NOTIFY inputsChanged)
    /// Whether the button is on screen (not hidden, not on a covered page); nothing runs while it is not.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY inputsChanged)
    /// The button's outer side and its core's diameter, which set how fast the ping ring and the halo grow.
    Q_PROPERTY(qreal orbitSize READ orbitSize WRITE setOrbitSize NOTIFY inputsChanged)
    Q_PROPERTY(qreal coreSize READ coreSize WRITE setCoreSize NOTIFY inputsChanged)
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
    Q_PROPERTY(int pulseStepsPerSecond READ pulseStepsPerSecond NOTIFY loopsChanged)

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
    static constexpr int SpinStepsPerSecond = SpinStepsPerLoop * 1000 / SpinMs;
    /// The ping and halo never step more often than this: on the largest button it keeps the calm ping
    /// ring to a pixel a step.
    static constexpr int MaxPulseStepsPerSecond = 24;

    /// How often the ping and halo step on a button of `orbitSize` with a core of `coreSize` at these
    /// periods: often enough that neither the ping ring nor the halo grows by more than a pixel in a step,
    /// within the spin's rate and `MaxPulseStepsPerSecond`; the most when the sizes are not known.
    static int pulseRate(qreal orbitSize, qreal coreSize, int pingMs, int haloMs);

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
    bool shown() const { return m_shown; }
    void setShown(bool value);
    qreal orbitSize() const { return m_orbitSize; }
    void setOrbitSize(qreal value);
    qreal coreSize() const { return m_coreSize; }
    void setCoreSize(qreal value);

    /// An action is given, and the button is neither busy nor decorative.
    bool enabled() const { return m_hasAction && !m_busy && !m_decorative; }
    /// Connected, busy or decorative: the rings ping and the halo breathes.
    bool alive() const { return m_connected || m_busy || m_decorative; }
    /// "Disconnect" while connected, otherwise "Connect" (busy or not); none when decorative.
    QString label() const;

    qreal spin() const { return m_spin.value; }
    qreal ping() const { return m_ping.value; }
    qreal halo() const { return m_halo.value; }
    bool spinRunning() const;
    bool pingRunning() const;
    bool haloRunning() const;
    int spinPeriod() const;
    int pingPeriod() const;
    int haloPeriod() const;
    int pulseStepsPerSecond() const;

    /// Marks the inputs complete (QML calls it once its bindings are set) and syncs the loops.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void inputsChanged();
    void spinChanged();
    void pingChanged();
    void haloChanged();
    void loopsChanged();

private:
    /// Stores an input that differs from `field` and says so; answers whether it changed.
    template<class T> bool store(T &field, T value)
    {
        if (field == value)
            return false;
        field = value;
        Q_EMIT inputsChanged();
        return true;
    }
    /// The same for an input the loops depend on: they follow the change.
    template<class T> void storeAndSync(T &field, T value)
    {
        if (store(field, value))
            syncMotion();
    }

    /// One forward-repeating loop from 0 to 1, stepped by the shared timer.
    struct Loop
    {
        int periodMs = 0;
        int stepsPerLoop = 1;
        bool running = false;
        qreal value = 0;
        /// The value when the loop last started; the clock measures from then.
        qreal startValue = 0;
        QElapsedTimer clock;

        void run(int period, int steps);
        void stop() { running = false; }
        /// Moves the value to the current step; answers whether it changed.
        bool step();
    };

    void syncMotion();
    void syncClock();
    void tick();

    bool m_connected = false;
    bool m_busy = false;
    bool m_decorative = false;
    bool m_hasAction = false;
    bool m_motionAllowed = true;
    bool m_shown = true;
    bool m_started = false;
    qreal m_orbitSize = 0;
    qreal m_coreSize = 0;
    Loop m_spin;
    Loop m_ping;
    Loop m_halo;
    QTimer *m_clock = nullptr;
};
