#pragma once

#include <QLoggingCategory>

/// The tunnel's log lines ("VPN: ...").
Q_DECLARE_LOGGING_CATEGORY(lcVpn)
