#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class PanelContext;
class QHttpServer;

/// Sign-up, sign-in, sign-out, email codes and password reset ("/api/v1/auth/...").
namespace AuthRoutes {

void install(QHttpServer &server, PanelContext &context);

/// Setting a new password with a reset link's token, shared by the JSON call and the reset page, in
/// the two steps around hashing the password off the event loop: what is wrong with the request (empty
/// when fine), then the new hash stored and every session of the account signed out (empty on success,
/// else what is wrong: the link may have been used meanwhile).
QString resetProblem(PanelContext &context, const QString &token, const QString &password);
QString applyReset(PanelContext &context, const QString &token, const std::optional<QString> &hash);
/// A hash (or its absence, when hashing failed) as password work carries it, and back.
QVariant hashed(const std::optional<QString> &hash);
std::optional<QString> hashOf(const QVariant &result);

/// The shape checks of sign-up fields; empty when fine.
QString emailProblem(const QString &email);
QString passwordProblem(const QString &password);

} // namespace AuthRoutes
