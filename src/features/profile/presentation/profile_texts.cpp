/*
 * Builds the account texts that depend on data: avatar initials, the device limit line and the
 * name of the place of purchase. Each function works from its arguments alone and has an answer
 * for missing or unknown input.
 */
#include "features/profile/presentation/profile_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace ProfileTexts {

QString initials(const QString &name, const QString &email)
{
    // Static, so the pattern is built once. The hyphen stands last in the brackets and therefore
    // means itself, not a range.
    static const QRegularExpression separators(QStringLiteral("[\\s@._-]+"));
    const QString trimmedName = name.trimmed();
    // The email is used only when the trimmed name is empty. A name such as "..." still counts as
    // a name, splits into no pieces and gives "?".
    const QString source = trimmedName.isEmpty() ? email.trimmed() : trimmedName;
    const QStringList pieces = source.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("?");
    // A piece may open with a character outside the basic plane; take it whole.
    auto first = [](const QString &piece) { return piece.left(piece.at(0).isHighSurrogate() ? 2 : 1); };
    QString letters = first(pieces.at(0));
    if (pieces.size() > 1)
        letters += first(pieces.at(1));
    return letters.toUpper();
}

QString devicesSubtitle(std::optional<int> maxDevices)
{
    if (!maxDevices)
        return QStringLiteral("Sign out devices you no longer use");
    // The first `arg` fills %1 and the second %2, so 1 gives "1 device" and 0 or 5 gives "0
    // devices" or "5 devices".
    return QStringLiteral("Up to %1 device%2 on this plan")
        .arg(*maxDevices)
        .arg(*maxDevices == 1 ? QString() : QStringLiteral("s"));
}

QString billedVia(const QString &platform)
{
    // The comparisons are exact and case-sensitive: "google" or an empty text falls through to the
    // last line.
    if (platform == QLatin1String("GOOGLE"))
        return QStringLiteral("Google Play");
    if (platform == QLatin1String("APPLE"))
        return QStringLiteral("App Store");
    if (platform == QLatin1String("STRIPE"))
        return QStringLiteral("Quorvel (Stripe)");
    return QStringLiteral("Quorvel");
}

} // namespace ProfileTexts
