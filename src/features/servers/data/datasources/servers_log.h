#pragma once

#include <QLoggingCategory>

/// The server catalogue's log lines ("Servers Remote DataSource: ...", "Servers Local DataSource: ...").
Q_DECLARE_LOGGING_CATEGORY(lcServers)
