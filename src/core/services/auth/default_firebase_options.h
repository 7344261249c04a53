#pragma once

#include <QString>

/// Where the desktop Google sign-in goes and what it identifies itself with. The product takes these
/// from the build settings (`currentPlatform`); tests point them at local fakes.
struct DefaultFirebaseOptions
{
    QString desktopClientId;        ///< OAuth client id of the desktop app; empty: Google sign-in unavailable
    QString identityToolkitKey;     ///< API key of the identity-token exchange
    QString authorizationBaseUrl;   ///< origin of Google's authorization endpoint
    QString tokenBaseUrl;           ///< origin of Google's token endpoint
    QString identityToolkitBaseUrl; ///< origin of the identity toolkit

    static DefaultFirebaseOptions currentPlatform();
};
