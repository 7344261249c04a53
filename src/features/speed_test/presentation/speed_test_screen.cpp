/*
 * Turns the controller's state into the texts, icons and gauge position of the page. It keeps no
 * copy of the results: getters read the shared state afresh, and `stateChanged` is relayed as the
 * one `changed` signal that makes bindings read again. The controller is held by reference and
 * must outlive this object.
 */
#include "features/speed_test/presentation/speed_test_screen.h"

#include "core/helpers/network_quality.h"

#include <QTimer>

#include <algorithm>

SpeedTestScreen::SpeedTestScreen(QObject *parent)
    : SpeedTestScreen(SpeedTestBloc::instance(), parent)
{
}

SpeedTestScreen::SpeedTestScreen(SpeedTestBloc &bloc, QObject *parent)
    : QObject(parent)
    , m_bloc(bloc)
{
    connect(&m_bloc, &SpeedTestBloc::stateChanged, this, &SpeedTestScreen::changed);
}

void SpeedTestScreen::setStartOnOpen(bool start)
{
    if (start == m_startOnOpen)
        return;
    m_startOnOpen = start;
    Q_EMIT changed();
}

void SpeedTestScreen::componentComplete()
{
    // QML has assigned the initial properties by now, so a page that sets `startOnOpen` to false
    // is respected; changing it later starts nothing.
    if (!m_startOnOpen)
        return;
    // Every opening measures afresh, once the page is on screen.
    QTimer::singleShot(0, this, [this] { m_bloc.add(StartSpeedTest{}); });
}

QString SpeedTestScreen::valueText(const std::optional<SpeedReading> &reading)
{
    return QString::number(reading ? reading->value : 0.0, 'f', 2);
}

QString SpeedTestScreen::unitText(const std::optional<SpeedReading> &reading)
{
    return reading ? reading->unit : QStringLiteral("N/A");
}

QString SpeedTestScreen::startLabel() const
{
    // Checked first because the status is already success while readings come in, which alone
    // would give "Recheck".
    if (running())
        return QStringLiteral("Testing…");
    return state().status == Status::Initial ? QStringLiteral("Start") : QStringLiteral("Recheck");
}

QString SpeedTestScreen::startIcon() const
{
    return state().status == Status::Initial ? QStringLiteral("play_arrow") : QStringLiteral("refresh");
}

QString SpeedTestScreen::qualityValue() const
{
    const SpeedTestState &current = state();
    // Without a download reading the unit is empty, and a missing speed counts as 0.
    const QString unit = current.downloadSpeed ? QStringLiteral("mbps") : QString();
    return Helpers::calculateNetworkScorePercentage(unit,
                                                    current.downloadSpeed ? current.downloadSpeed->value : 0,
                                                    current.uploadSpeed ? current.uploadSpeed->value : 0);
}

QString SpeedTestScreen::qualityUnit() const
{
    const SpeedTestState &current = state();
    const QString unit = current.downloadSpeed ? QStringLiteral("mbps") : QString();
    return Helpers::getNetworkQuality(unit, current.downloadSpeed ? current.downloadSpeed->value : 0,
                                      current.uploadSpeed ? current.uploadSpeed->value : 0);
}

bool SpeedTestScreen::qualitySkeleton() const
{
    return state().downloadStatus != Status::Success || state().uploadStatus != Status::Success;
}

double SpeedTestScreen::gaugeValue() const
{
    return std::clamp(state().speed ? state().speed->value : 0.0, 0.0, 100.0);
}

QString SpeedTestScreen::gaugeUnit() const
{
    return state().speed ? state().speed->unit : QStringLiteral("—");
}

QString SpeedTestScreen::phaseLabel() const
{
    // Stays on "Upload" after the test ends, until the next start resets `downloadStatus`.
    return state().downloadStatus == Status::Success ? QStringLiteral("Upload") : QStringLiteral("Download");
}

QString SpeedTestScreen::phaseIcon() const
{
    return state().downloadStatus == Status::Success ? QStringLiteral("arrow_upward")
                                                     : QStringLiteral("arrow_downward");
}

void SpeedTestScreen::start()
{
    // The controller's `add` does not refuse a second start, so this keeps two tests from writing
    // to the same state.
    if (running())
        return;
    m_bloc.add(StartSpeedTest{});
}
