#pragma once

#include <QString>

namespace Helpers {

/// `amount` as money in the currency with ISO 4217 code `currencyCode`, in the simple currency format:
/// the currency's symbol as English (United States) writes it ("$", "€", "CA$"; the code itself when it
/// has none), the currency's usual number of decimals, rounded half to even as the amount is written, and
/// the grouping, decimal mark and symbol placement of `localeName` (a locale name such as "de_DE"). A
/// locale writes its own currency with its own symbol ("$" for AUD in en_AU), and US dollars as "US$"
/// where the dollar is not its currency. An empty `localeName` means the process's default locale
/// (`QLocale()`), en_US when it names none. A code that is not three letters cannot name a currency: the
/// amount is then shown with two decimals, after the code when there is one.
QString formatMoney(double amount, const QString &currencyCode, const QString &localeName = {});

/// The locale money is formatted in when none is given.
QString moneyLocale();

} // namespace Helpers
