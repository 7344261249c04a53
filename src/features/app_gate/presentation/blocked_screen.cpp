/*
 * Derives the blocked page's icon, texts and button from its type and the current bootstrap
 * configuration. Nothing derived is stored: getters compute on each read, and the shared changed
 * signal makes QML read them again. The button either opens the store address or starts a
 * configuration refresh that ends in navigation to the splash route.
 */
#include "features/app_gate/presentation/blocked_screen.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/external_browser.h"

#include <QPointer>

BlockedScreen::BlockedScreen(QObject *parent)
    : QObject(parent)
{
    // Forwards signal to signal, so a new configuration refreshes the bound texts even though the
    // type stays the same.
    connect(&BootstrapService::instance(), &BootstrapService::changed, this, &BlockedScreen::changed);
}

void BlockedScreen::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT changed();
}

QString BlockedScreen::icon() const
{
    return isUpdate() ? QStringLiteral("system_update") : QStringLiteral("build");
}

QString BlockedScreen::title() const
{
    return isUpdate() ? QStringLiteral("Update required") : QStringLiteral("Under maintenance");
}

QString BlockedScreen::highlight() const
{
    return isUpdate() ? QStringLiteral("required") : QStringLiteral("maintenance");
}

QString BlockedScreen::message() const
{
    // Read afresh on each call, so the text belongs to the configuration in force.
    const Bootstrap &config = BootstrapService::instance().current();
    const std::optional<QString> &given = isUpdate() ? config.update.message : config.maintenance.message;
    // An empty message would leave the user with a headline and no explanation.
    if (given && !given->trimmed().isEmpty())
        return *given;
    return isUpdate() ? QStringLiteral("A new version of Quorvel is required to continue.")
                      : QStringLiteral("Quorvel is temporarily unavailable. Please try again shortly.");
}

QString BlockedScreen::buttonLabel() const
{
    if (!isUpdate())
        return QStringLiteral("Retry");
    return BootstrapService::instance().current().update.storeUrl ? QStringLiteral("Update now") : QString();
}

void BlockedScreen::activate()
{
    if (!isUpdate()) {
        [[maybe_unused]] auto task = retry();
        return;
    }
    // Checked again here because the address is optional; without one the button does nothing.
    if (const auto &storeUrl = BootstrapService::instance().current().update.storeUrl)
        ExternalBrowser::instance().open(*storeUrl);
}

QCoro::Task<> BlockedScreen::retry()
{
    // The page can be destroyed while the refresh is awaited, and the guarded pointer then turns
    // null. Members may be touched after the await only once it has been checked.
    QPointer<BlockedScreen> self(this);
    m_retrying = true;
    Q_EMIT retryingChanged();
    co_await BootstrapService::instance().refresh();
    if (!self)
        co_return;
    // Cleared before navigating, so the button is no longer shown as retrying if this page stays
    // or returns.
    m_retrying = false;
    Q_EMIT retryingChanged();
    rootNavigator().go(RoutePaths::Splash);
}
