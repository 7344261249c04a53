#pragma once

#include "features/speed_test/data/network/speed_meter.h"
#include "features/speed_test/presentation/speed_test_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <variant>

class QJSEngine;
class QQmlEngine;

/// The screen asks for a test.
struct StartSpeedTest
{};
/// The controller asks itself for the round trip once the upload phase has ended.
struct GetPing
{};
using SpeedTestEvent = std::variant<StartSpeedTest, GetPing>;

/// Runs the speed test and holds its results: a 20,000,000-byte download and a 10,000,000-byte upload
/// against the speed-test service through a client made for each test, then the round trip
/// (`GetPingUseCase`). Running readings are emitted at most once per 100 ms per phase; the final figures
/// are the nominal size over the whole request time. An emitted state equal to the current one is
/// dropped. Lives as long as the application, so the last results survive the screen.
class SpeedTestBloc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qint64 DownloadBytes = 20000000;
    static constexpr qint64 UploadBytes = 10000000;

    /// The application's controller over the built-in service addresses, created on first use.
    static SpeedTestBloc &instance();
    static SpeedTestBloc *create(QQmlEngine *, QJSEngine *);

    /// The download is GET "<downloadBaseUrl>/__down?bytes=20000000", the upload POST
    /// "<uploadBaseUrl>/__up" (`instance` uses the built-in settings). `clock` times the phases.
    /// The addresses have no defaults on purpose: Qt 6.4 builds its own copy of a default-constructible
    /// singleton type instead of asking `create`, and QML must see the process's one.
    SpeedTestBloc(QString downloadBaseUrl, QString uploadBaseUrl,
                  SpeedMeter::Clock clock = SpeedMeter::systemClock(), QObject *parent = nullptr);

    static QString defaultDownloadBaseUrl();
    static QString defaultUploadBaseUrl();

    const SpeedTestState &state() const { return m_state; }
    void add(SpeedTestEvent event);

    /// Points the tests that start from now on at other services (a local lab, the tests' loopback
    /// stand-ins); a test already running keeps the ones it started with.
    void setServiceUrls(QString downloadBaseUrl, QString uploadBaseUrl);
    /// Forgets the last results, as if no test had run; ignored while a test runs.
    void clear();

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(SpeedTestState next);
    QCoro::Task<> onStart();
    QCoro::Task<> onGetPing();

    QString m_downloadBaseUrl;
    QString m_uploadBaseUrl;
    SpeedMeter::Clock m_clock;
    SpeedTestState m_state;
};
