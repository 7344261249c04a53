#include "widgets/orbit_motion.h"

#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

OrbitMotion::OrbitMotion(QObject *parent)
    : QObject(parent)
{
}

QString OrbitMotion::label() const
{
    if (m_decorative)
        return {};
    return m_connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
}

void OrbitMotion::setConnected(bool value)
{
    if (value == m_connected)
        return;
    m_connected = value;
    Q_EMIT inputsChanged();
    syncMotion();
}

void OrbitMotion::setBusy(bool value)
{
    if (value == m_busy)
        return;
    m_busy = value;
    Q_EMIT inputsChanged();
    syncMotion();
}

void OrbitMotion::setDecorative(bool value)
{
    if (value == m_decorative)
        return;
    m_decorative = value;
    Q_EMIT inputsChanged();
    syncMotion();
}

void OrbitMotion::setHasAction(bool value)
{
    if (value == m_hasAction)
        return;
    m_hasAction = value;
    Q_EMIT inputsChanged();
}

void OrbitMotion::setMotionAllowed(bool value)
{
    if (value == m_motionAllowed)
        return;
    m_motionAllowed = value;
    Q_EMIT inputsChanged();
    syncMotion();
}

void OrbitMotion::start()
{
    if (m_started)
        return;
    m_started = true;
    syncMotion();
}

QVariantAnimation *OrbitMotion::loop(QVariantAnimation *&slot, int periodMs, qreal *value,
                                     void (OrbitMotion::*notify)())
{
    if (!slot) {
        slot = new QVariantAnimation(this);
        slot->setStartValue(0.0);
        slot->setEndValue(1.0);
        slot->setDuration(periodMs);
        slot->setLoopCount(-1);
        connect(slot, &QVariantAnimation::valueChanged, this, [this, value, notify](const QVariant &v) {
            *value = v.toDouble();
            Q_EMIT(this->*notify)();
        });
    }
    return slot;
}

QTimer *OrbitMotion::spinLoop()
{
    if (!m_spin) {
        m_spin = new QTimer(this);
        m_spin->setTimerType(Qt::PreciseTimer);
        m_spin->setInterval(SpinMs / SpinStepsPerLoop);
        connect(m_spin, &QTimer::timeout, this, &OrbitMotion::spinTick);
    }
    return m_spin;
}

void OrbitMotion::resumeSpin()
{
    if (spinLoop()->isActive())
        return;
    m_spinClock.start();
    m_spin->start();
}

void OrbitMotion::pauseSpin()
{
    if (!m_spin || !m_spin->isActive())
        return;
    m_spinRunMs += m_spinClock.elapsed();
    m_spin->stop();
}

void OrbitMotion::spinTick()
{
    const qint64 runMs = (m_spinRunMs + m_spinClock.elapsed()) % SpinMs;
    const qreal quantised = std::floor(qreal(runMs) * SpinStepsPerLoop / SpinMs) / SpinStepsPerLoop;
    if (quantised == m_spinValue)
        return;
    m_spinValue = quantised;
    Q_EMIT spinChanged();
}

QVariantAnimation *OrbitMotion::pingLoop()
{
    return loop(m_ping, PingCalmMs, &m_pingValue, &OrbitMotion::pingChanged);
}

QVariantAnimation *OrbitMotion::haloLoop()
{
    return loop(m_halo, HaloCalmMs, &m_haloValue, &OrbitMotion::haloChanged);
}

bool OrbitMotion::spinRunning() const
{
    return m_spin && m_spin->isActive();
}

bool OrbitMotion::pingRunning() const
{
    return m_ping && m_ping->state() == QAbstractAnimation::Running;
}

bool OrbitMotion::haloRunning() const
{
    return m_halo && m_halo->state() == QAbstractAnimation::Running;
}

int OrbitMotion::spinPeriod() const
{
    return SpinMs;
}

int OrbitMotion::pingPeriod() const
{
    return m_ping ? m_ping->duration() : PingCalmMs;
}

int OrbitMotion::haloPeriod() const
{
    return m_halo ? m_halo->duration() : HaloCalmMs;
}

void OrbitMotion::runAt(QVariantAnimation *animation, int periodMs)
{
    if (animation->duration() == periodMs && animation->state() == QAbstractAnimation::Running)
        return;
    animation->stop();
    animation->setDuration(periodMs);
    animation->start();
}

void OrbitMotion::syncMotion()
{
    if (!m_started)
        return;
    if (!m_motionAllowed) {
        pauseSpin();
        for (QVariantAnimation *a : {m_ping, m_halo}) {
            if (a && a->state() == QAbstractAnimation::Running)
                a->pause();
        }
        Q_EMIT loopsChanged();
        return;
    }
    resumeSpin();

    if (!alive()) {
        pingLoop()->stop();
        haloLoop()->stop();
        m_pingValue = 0;
        m_haloValue = 0;
        Q_EMIT pingChanged();
        Q_EMIT haloChanged();
        Q_EMIT loopsChanged();
        return;
    }
    runAt(pingLoop(), m_busy ? PingBusyMs : PingCalmMs);
    runAt(haloLoop(), m_busy ? HaloBusyMs : HaloCalmMs);
    Q_EMIT loopsChanged();
}
