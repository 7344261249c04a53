#pragma once

#include <QLoggingCategory>

/// The public network information's log lines ("Network Info Remote DataSource: ...").
Q_DECLARE_LOGGING_CATEGORY(lcNetworkInfo)
