#include "core/helpers/money_format.h"

#include <QLocale>

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

bool isCurrencyCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

QString plainAmount(double amount, const QString &code, const QString &localeName)
{
    const QLocale locale(localeName);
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
    const QString locale = localeName.isEmpty() ? moneyLocale() : localeName;
    const QString code = currencyCode.trimmed().toUpper();
    if (!isCurrencyCode(code))
        return plainAmount(amount, code, locale);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.toLatin1().constData());
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icuLocale, UNUM_CURRENCY, status));
    if (U_FAILURE(status) || !format)
        return plainAmount(amount, code, locale);
    const std::u16string isoCode = code.toStdU16String();
    // Setting the currency also sets its usual number of decimals (0 for JPY, 3 for KWD).
    format->setCurrency(isoCode.c_str(), status);
    if (U_FAILURE(status))
        return plainAmount(amount, code, locale);
    icu::UnicodeString out;
    format->format(amount, out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace Helpers
