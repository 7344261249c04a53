/*
 * Holds a working copy of the profile taken from the user record at construction, so edits stay
 * local until `save` sends them. The setters cut or filter the input, and `runSave` checks it,
 * sends it and sorts the answer into field errors or a toast. `m_busy` keeps a second save out
 * while one is running.
 */
#include "features/profile/presentation/edit_profile_form.h"

#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/user_record.h"

#include <QPointer>

EditProfileForm::EditProfileForm(QObject *parent)
    : QObject(parent)
{
    const UserRecord user(AuthService::instance().currentUser());
    m_name = user.name().left(NameMaxLength);
    m_country = filterCountry(user.country());
    m_email = user.email();
}

void EditProfileForm::setName(const QString &name)
{
    const QString cut = name.left(NameMaxLength);
    // Input that was cut is announced even when the stored name is unchanged. A 121st character
    // typed after a full name of 120 leaves `m_name` as it was, but the field must read the name
    // again to drop it.
    if (cut == m_name && cut == name)
        return;
    m_name = cut;
    Q_EMIT changed();
}

void EditProfileForm::setCountry(const QString &text)
{
    const QString filtered = filterCountry(text);
    // A refused character leaves the country as it was, but the field showing it must be told.
    if (filtered == m_country && filtered == text)
        return;
    m_country = filtered;
    Q_EMIT changed();
}

QString EditProfileForm::filterCountry(const QString &text)
{
    QString letters;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            letters += c.toUpper();
        // Stopping at two letters makes "1de-at" give "DE"; a single letter such as "d" gives "D",
        // which `runSave` later refuses.
        if (letters.size() == 2)
            break;
    }
    return letters;
}

QString EditProfileForm::emailNote() const
{
    return QStringLiteral("Your email address is ")
           + (m_email.isEmpty() ? QStringLiteral("not set") : m_email)
           + QStringLiteral(". Contact support if it needs to change.");
}

void EditProfileForm::save()
{
    if (m_busy)
        return;
    [[maybe_unused]] auto task = runSave();
}

QCoro::Task<> EditProfileForm::runSave()
{
    const QString country = m_country.trimmed().toUpper();
    if (!country.isEmpty() && country.size() != 2) {
        m_countryError = QStringLiteral("Use the two-letter country code, e.g. US or DE.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<EditProfileForm> self(this);
    m_busy = true;
    m_nameError.clear();
    m_countryError.clear();
    Q_EMIT changed();
    const AuthResult result = co_await AuthService::instance().updateProfile(country, m_name.trimmed());
    if (result.ok) {
        // The toast comes before the test of `self`, so it appears even if the form is gone; going
        // back needs the form, or some other page could be popped.
        ToastNotifications::showSuccessToast(QStringLiteral("Profile updated."));
        if (!self)
            co_return;
        m_busy = false;
        Q_EMIT changed();
        rootNavigator().pop();
        co_return;
    }
    const auto firstMessage = [&result](const char *field) -> QString {
        for (const auto &[name, messages] : result.fieldErrors)
            if (name == QLatin1String(field) && !messages.isEmpty())
                return messages.first();
        return QString();
    };
    const QString nameError = firstMessage("name");
    const QString countryError = firstMessage("country");
    // An error on some other field has no place on this form, so it also ends in the toast.
    if (nameError.isEmpty() && countryError.isEmpty())
        ToastNotifications::showErrorToast(
            messageOr(result.message, QStringLiteral("Try again in a moment.")),
            QStringLiteral("Couldn't save"));
    if (!self)
        co_return;
    m_busy = false;
    m_nameError = nameError;
    m_countryError = countryError;
    Q_EMIT changed();
}

void EditProfileForm::back() { rootNavigator().pop(); }
