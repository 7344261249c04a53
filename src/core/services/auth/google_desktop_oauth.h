#pragma once

#include "core/services/auth/default_firebase_options.h"
#include "core/services/auth/google_sign_in_outcome.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <chrono>

class LoopbackListener;

/// One Google sign-in in the system browser: the OAuth 2.0 authorization-code flow with PKCE, answered
/// on a loopback listener, the code redeemed at Google's token endpoint (no client secret) and the
/// Google ID token traded for an identity-toolkit ID token.
///
/// An instance serves one attempt and keeps nothing afterwards. `signIn` never throws: every problem
/// ends in an outcome (cancelled when the browser never answers), and the listener is closed on every
/// path before it returns.
class GoogleDesktopOAuth
{
public:
    explicit GoogleDesktopOAuth(DefaultFirebaseOptions options = DefaultFirebaseOptions::currentPlatform(),
                                std::chrono::milliseconds callbackSilence = std::chrono::seconds(300));

    QCoro::Task<GoogleSignInOutcome> signIn();

private:
    struct Callback
    {
        std::optional<QString> code;
        std::optional<QString> error;
        bool cancelled = false;
        bool timedOut = false;
    };
    /// Outcome of one HTTP exchange: the answer's JSON on success, otherwise why it failed.
    struct Exchange
    {
        bool ok = false;
        QByteArray body;
        QString failure;
    };

    QCoro::Task<Callback> _awaitCallback(LoopbackListener &listener, QString expectedState);
    QCoro::Task<Exchange> _post(QNetworkRequest request, QByteArray body);
    QCoro::Task<GoogleSignInOutcome> _redeem(QString code, QString redirectUri, QString verifier);

    DefaultFirebaseOptions m_options;
    std::chrono::milliseconds m_callbackSilence;
    QNetworkAccessManager m_http;
};
