/*
 * Defines the logging category that lets the speed test's lines be filtered by name.
 */
#include "features/speed_test/speed_test_log.h"

Q_LOGGING_CATEGORY(lcSpeedTest, "quorvel.speedtest")
