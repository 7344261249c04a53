#pragma once

#include "features/speed_test/presentation/speed_test_bloc.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

/// The speed test page's view of the shared `SpeedTestBloc`: the start button, the four statistic
/// tiles with their skeleton rules, the gauge and the premium banner's place. Created by the page and
/// gone with it; the controller and its last results outlive it. Opening the page starts a test, from
/// a separate turn of the event loop so the page is on screen first.
///
/// Speed texts: a reading with exactly two decimals, "0.00" without one; the unit "mbps", or "N/A"
/// without a reading ("—" on the gauge).
class SpeedTestScreen : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// "Start" before any test, "Testing…" while one runs (disabled, with its spinner), else "Recheck".
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed)
    Q_PROPERTY(QString startIcon READ startIcon NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    /// A test has ended (with a round trip, or failed): the premium banner's turn.
    Q_PROPERTY(bool finished READ finished NOTIFY changed)

    Q_PROPERTY(QString downloadValue READ downloadValue NOTIFY changed)
    Q_PROPERTY(QString downloadUnit READ downloadUnit NOTIFY changed)
    Q_PROPERTY(QString uploadValue READ uploadValue NOTIFY changed)
    Q_PROPERTY(QString uploadUnit READ uploadUnit NOTIFY changed)
    Q_PROPERTY(QString pingValue READ pingValue NOTIFY changed)
    Q_PROPERTY(QString qualityValue READ qualityValue NOTIFY changed)
    Q_PROPERTY(QString qualityUnit READ qualityUnit NOTIFY changed)
    /// The download and upload row is a skeleton while the test's status is loading.
    Q_PROPERTY(bool throughputSkeleton READ throughputSkeleton NOTIFY changed)
    /// The ping and quality row is a skeleton until both phases have finished.
    Q_PROPERTY(bool qualitySkeleton READ qualitySkeleton NOTIFY changed)

    /// The needle's position: the gauge's reading clamped to 0..100.
    Q_PROPERTY(double gaugeValue READ gaugeValue NOTIFY changed)
    /// The real reading in the centre ("250.00" with the needle at 100).
    Q_PROPERTY(QString gaugeText READ gaugeText NOTIFY changed)
    Q_PROPERTY(QString gaugeUnit READ gaugeUnit NOTIFY changed)
    /// "Download" until the download phase has finished, then "Upload", with its arrow.
    Q_PROPERTY(QString phaseLabel READ phaseLabel NOTIFY changed)
    Q_PROPERTY(QString phaseIcon READ phaseIcon NOTIFY changed)
    /// Whether building the page starts a test (always in the client; the gallery shows the page before).
    Q_PROPERTY(bool startOnOpen READ startOnOpen WRITE setStartOnOpen NOTIFY changed)

public:
    /// Over the application's root controller.
    explicit SpeedTestScreen(QObject *parent = nullptr);
    /// Over `bloc` (tests).
    explicit SpeedTestScreen(SpeedTestBloc &bloc, QObject *parent = nullptr);

    void classBegin() override {}
    /// Starts a test once the page is built.
    void componentComplete() override;

    const SpeedTestState &state() const { return m_bloc.state(); }
    bool startOnOpen() const { return m_startOnOpen; }
    void setStartOnOpen(bool start);

    QString startLabel() const;
    QString startIcon() const;
    bool running() const { return state().isRunning(); }
    bool finished() const { return state().isFinished(); }
    QString downloadValue() const { return valueText(state().downloadSpeed); }
    QString downloadUnit() const { return unitText(state().downloadSpeed); }
    QString uploadValue() const { return valueText(state().uploadSpeed); }
    QString uploadUnit() const { return unitText(state().uploadSpeed); }
    QString pingValue() const { return QString::number(state().ping.value_or(0)); }
    QString qualityValue() const;
    QString qualityUnit() const;
    bool throughputSkeleton() const { return state().status == Status::Loading; }
    bool qualitySkeleton() const;
    double gaugeValue() const;
    QString gaugeText() const { return valueText(state().speed); }
    QString gaugeUnit() const;
    QString phaseLabel() const;
    QString phaseIcon() const;

    /// The start button: a new test, unless one is running.
    Q_INVOKABLE void start();

    static QString valueText(const std::optional<SpeedReading> &reading);
    static QString unitText(const std::optional<SpeedReading> &reading);

Q_SIGNALS:
    void changed();

private:
    SpeedTestBloc &m_bloc;
    bool m_startOnOpen = true;
};
