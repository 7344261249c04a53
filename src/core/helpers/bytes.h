#pragma once

#include <QString>

namespace Helpers {

/// A byte count in a human unit with exactly one decimal: "0 B" below 1; otherwise the unit is picked
/// by the floor of log(count) / log(1024) in double precision, clamped to B, KB, MB, GB, TB. The printed
/// value may round up to "1024.0" without moving to the next unit (1048575 gives "1024.0 KB"), and
/// counts of 1024^5 and more stay in TB.
QString bytes(double count);

} // namespace Helpers
