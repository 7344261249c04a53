/*
 * Fills the sign-in options from the build settings by position, so this order must match the
 * order of the struct's fields.
 */
#include "core/services/auth/default_firebase_options.h"

#include <quorvel/settings.h>

DefaultFirebaseOptions DefaultFirebaseOptions::currentPlatform()
{
    return {QString::fromUtf8(Settings::googleClientId), QString::fromUtf8(Settings::identityToolkitKey),
            QString::fromUtf8(Settings::googleAuthUrl), QString::fromUtf8(Settings::googleTokenUrl),
            QString::fromUtf8(Settings::identityToolkitUrl)};
}
