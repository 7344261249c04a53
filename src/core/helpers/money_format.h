#pragma once

#include <QString>

namespace Helpers {

/// `amount` as money in the currency with ISO 4217 code `currencyCode`, in the simple currency format:
/// the currency's symbol ("$", "€"; the code itself when the currency has none), the currency's usual
/// number of decimals, and the grouping and decimal mark of `localeName` (an ICU locale such as
/// "de_DE"). An empty `localeName` means the process's default locale (`QLocale()`), en_US when it names
/// none. A code that is not three letters cannot name a currency: the amount is then shown with two
/// decimals, after the code when there is one.
QString formatMoney(double amount, const QString &currencyCode, const QString &localeName = {});

/// The ICU locale money is formatted in when none is given.
QString moneyLocale();

} // namespace Helpers
