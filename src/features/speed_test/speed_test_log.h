#pragma once

#include <QLoggingCategory>

/// The speed test's log lines ("Desktop speed test failed", "Speed Test Remote DataSource: ...").
Q_DECLARE_LOGGING_CATEGORY(lcSpeedTest)
