#pragma once

#include <QString>

class PanelContext;
class QHttpServer;

/// Sign-up, sign-in, sign-out, email codes and password reset ("/api/v1/auth/...").
namespace AuthRoutes {

void install(QHttpServer &server, PanelContext &context);

/// Sets a new password with a reset link's token and signs every session of the account out. Answers
/// an empty text on success, else what is wrong (shared by the JSON call and the reset page).
QString resetPassword(PanelContext &context, const QString &token, const QString &password);

/// The shape checks of sign-up fields; empty when fine.
QString emailProblem(const QString &email);
QString passwordProblem(const QString &password);

} // namespace AuthRoutes
