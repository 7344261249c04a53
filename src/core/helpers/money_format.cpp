#include "core/helpers/money_format.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

// Money is formatted with Qt's own locale data rather than a full number-formatting library: loading one
// for a price label cost the client several megabytes of code and data for the rest of the session.

namespace {

struct Symbol
{
    std::string_view code;
    const char16_t *symbol;
};

// The symbols English (United States) writes; any other currency shows its code ("¤" stands for none).
constexpr std::array<Symbol, 22> Symbols{{
    {"AUD", u"A$"},   {"BRL", u"R$"},  {"CAD", u"CA$"},  {"CNY", u"CN¥"}, {"EUR", u"€"},
    {"GBP", u"£"},    {"HKD", u"HK$"}, {"ILS", u"₪"},    {"INR", u"₹"},   {"JPY", u"¥"},
    {"KRW", u"₩"},    {"MXN", u"MX$"}, {"NZD", u"NZ$"},  {"PHP", u"₱"},   {"TWD", u"NT$"},
    {"USD", u"$"},    {"VND", u"₫"},   {"XAF", u"FCFA"}, {"XCD", u"EC$"}, {"XOF", u"F\u202fCFA"},
    {"XPF", u"CFPF"}, {"XXX", u"¤"},
}};

// Currencies whose usual amounts do not have two decimals.
constexpr std::string_view NoDecimals =
    "ADP AFN ALL BIF BYR CLP DJF ESP GNF IQD IRR ISK ITL JPY KMF KPW KRW LAK "
    "LBP LUF MGA MGF MMK MRO PYG RSD RWF SLL SOS STD SYP TMM TRL UGX UYI VND "
    "VUV XAF XOF XPF YER ZMK ZWD";
constexpr std::string_view ThreeDecimals = "BHD JOD KWD LYD OMR TND";
constexpr std::string_view FourDecimals = "CLF UYW";

bool isCurrencyCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

bool listed(std::string_view list, const std::string &code)
{
    for (size_t at = 0; at + 3 <= list.size(); at += 4) {
        if (list.substr(at, 3) == code)
            return true;
    }
    return false;
}

int decimalsOf(const std::string &code)
{
    if (listed(NoDecimals, code))
        return 0;
    if (listed(ThreeDecimals, code))
        return 3;
    if (listed(FourDecimals, code))
        return 4;
    return 2;
}

QString symbolOf(const std::string &code, const QLocale &locale)
{
    // A locale writes its own currency its own way ("$" for Australian dollars in Australia).
    if (locale.currencySymbol(QLocale::CurrencyIsoCode) == QLatin1String(code.c_str())) {
        QString own = locale.currencySymbol(QLocale::CurrencySymbol);
        if (!own.isEmpty())
            return own;
    }
    // Elsewhere a bare "$" would read as the local dollar or peso.
    if (code == "USD")
        return QStringLiteral("US$");
    for (const Symbol &entry : Symbols) {
        if (entry.code == code)
            return QString::fromUtf16(entry.symbol);
    }
    return QString::fromStdString(code);
}

/// `amount` rounded to `decimals` places as it is written, halves to even: 4.995 is 5.00, although the
/// double nearest to it lies just below. A price divided by months lands on such halves.
double roundedAsWritten(double amount, int decimals)
{
    if (!std::isfinite(amount))
        return amount;
    std::array<char, 400> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(amount),
                                       std::chars_format::fixed);
    if (written.ec != std::errc())
        return amount;
    std::string digits(buffer.data(), written.ptr);
    const size_t point = digits.find('.');
    if (point == std::string::npos || digits.size() - point - 1 <= size_t(decimals))
        return amount;
    const std::string rest = digits.substr(point + 1 + decimals);
    digits.resize(point + 1 + decimals);
    if (decimals == 0)
        digits.pop_back();
    // Up past a half; at exactly a half, up only when that makes the last digit even.
    const bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    const bool lastOdd = (digits.back() - '0') % 2 == 1;
    const bool up = rest[0] > '5' || (rest[0] == '5' && (!half || lastOdd));
    // Read back as written whatever the C library's locale (the application sets it from the system's).
    double value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
        return amount;
    if (up)
        value += std::pow(10.0, -decimals);
    return std::copysign(value, amount);
}

bool keepsApartFromDigits(QChar c)
{
    // A symbol ending in a letter ("KWD", "F CFA") is set off from the digits by a no-break space; one
    // ending in a currency sign ("$", "CA$") is not.
    return !c.isSymbol() && !c.isSpace();
}

/// `text` with a no-break space between `symbol` and the digits where they would otherwise touch.
QString spacedSymbol(QString text, const QString &symbol)
{
    const qsizetype at = text.indexOf(symbol);
    if (at < 0 || symbol.isEmpty())
        return text;
    const qsizetype after = at + symbol.size();
    if (after < text.size() && text.at(after).isDigit() && keepsApartFromDigits(symbol.back()))
        text.insert(after, QChar(0x00a0));
    else if (at > 0 && text.at(at - 1).isDigit() && keepsApartFromDigits(symbol.front()))
        text.insert(at, QChar(0x00a0));
    return text;
}

QString plainAmount(double amount, const QString &code, const QLocale &locale)
{
    const QString number = locale.toString(amount, 'f', 2);
    return code.isEmpty() ? number : code + QLatin1Char(' ') + number;
}

} // namespace

namespace Helpers {

QString moneyLocale()
{
    // The C/POSIX locale names no country: money then reads as in the United States.
    // QLocale() is the system locale unless the process chose another default.
    const QLocale system;
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QStringLiteral("en_US");
    return system.name();
}

QString formatMoney(double amount, const QString &currencyCode, const QString &localeName)
{
    const QLocale locale(localeName.isEmpty() ? moneyLocale() : localeName);
    const QString code = currencyCode.trimmed().toUpper();
    if (!isCurrencyCode(code))
        return plainAmount(amount, code, locale);
    const std::string iso = code.toStdString();
    const int decimals = decimalsOf(iso);
    const QString symbol = symbolOf(iso, locale);
    // Qt's locale data writes some negative amounts as accountants do, "($5.00)"; a sign reads plainly.
    const double rounded = roundedAsWritten(amount, decimals);
    const QString text = spacedSymbol(locale.toCurrencyString(std::fabs(rounded), symbol, decimals), symbol);
    return std::signbit(rounded) && !std::isnan(rounded) ? locale.negativeSign() + text : text;
}

} // namespace Helpers
