#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class ApiClient;
class BootstrapService;
class LoopbackListener;

/// Proof for the panel that a sign-up or social sign-in comes from a real client run by a person, as the
/// remote configuration's `security.attestation` block asks.
///
/// On this desktop the working method is the browser challenge ("TURNSTILE"): the challenge page opens
/// in the browser and sends its token back to a loopback listener. The mobile methods ("PLAY_INTEGRITY",
/// "APP_ATTEST") go through the "quorvel/attestation" channel, which has no native side here, so they
/// yield no proof. `obtain` never fails: any problem ends without a proof, and the account service
/// decides what to do then.
class AttestationService
{
public:
    /// The process's service, over `sl<ApiClient>()` and the remote configuration in force; created on
    /// first use.
    static AttestationService &instance();

    /// Over the panel client (for the nonce) and the remote configuration that says whether and how to
    /// attest. Neither owned; both must outlive the service.
    AttestationService(ApiClient &api, BootstrapService &bootstrap);

    /// The proof object ({"type", "token", ...}), or nothing.
    QCoro::Task<std::optional<Json>> obtain();

    /// How long the challenge may stay silent (180 s); tests shorten it.
    void setChallengeSilence(std::chrono::milliseconds silence) { m_silence = silence; }

private:
    QCoro::Task<std::optional<Json>> _turnstile(QString challengeUrl);
    /// The token, or nothing when the listener stopped; throws on a time-out.
    QCoro::Task<std::optional<QString>> _awaitToken(LoopbackListener &listener, QString state);
    static QString _randomState();
    QCoro::Task<std::optional<Json>> _playIntegrity();
    QCoro::Task<std::optional<Json>> _appAttest();
    QCoro::Task<QString> _nonce();

    ApiClient &m_api;
    BootstrapService &m_bootstrap;
    std::chrono::milliseconds m_silence = std::chrono::seconds(180);
};
