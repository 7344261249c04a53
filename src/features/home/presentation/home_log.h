#pragma once

#include <QLoggingCategory>

/// The home controller's log lines ("Home: ...").
Q_DECLARE_LOGGING_CATEGORY(lcHome)
