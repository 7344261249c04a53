#pragma once

#include <QString>

/// The program's three ways to show a toast. Each records one toast in `ToastModel::instance()` (top
/// centre of the window, stacking, closing itself after 3 s) and returns at once.
namespace ToastNotifications {

/// Error kind, "error" icon, danger accent.
void showErrorToast(const QString &message, const QString &title);
/// Success kind, "check-circle" icon, title "Done", accent text colour.
void showSuccessToast(const QString &message);
/// Error kind, "cloud-off" icon, title "Request failed (<statusCode>)", danger accent. The API client
/// calls it for a failed panel request that is neither silent nor a 401.
void showApiErrorToast(int statusCode, const QString &message);

} // namespace ToastNotifications
