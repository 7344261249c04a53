#pragma once

#include "core/network/api_response.h"

#include <QTest>

/// QCOMPARE for JSON values (QCOMPARE cannot take nlohmann values directly): compares their compact
/// texts, so a mismatch prints both documents.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(jsonText(actual), jsonText(expected))
