/*
 * Maps three kinds of notice onto `ToastModel::show` on the shared model, fixing the kind and icon
 * here so that callers supply only what varies.
 */
#include "core/helpers/toast_notifications.h"

#include "core/helpers/toast_model.h"

namespace ToastNotifications {

void showErrorToast(const QString &message, const QString &title)
{
    // `show` takes the title before the message, the reverse of this function's own parameters.
    ToastModel::instance().show(Toast::Kind::Error, QStringLiteral("error"), title, message);
}

void showSuccessToast(const QString &message)
{
    ToastModel::instance().show(Toast::Kind::Success, QStringLiteral("check-circle"), QStringLiteral("Done"),
                                message);
}

void showApiErrorToast(int statusCode, const QString &message)
{
    ToastModel::instance().show(Toast::Kind::Error, QStringLiteral("cloud-off"),
                                QStringLiteral("Request failed (%1)").arg(statusCode), message);
}

} // namespace ToastNotifications
