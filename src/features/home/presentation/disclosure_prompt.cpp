/*
 * Turns each of the sheet's three answers into one `finished` signal; agreeing first waits for the
 * acceptance to be written, while the other two finish at once with false.
 */
#include "features/home/presentation/disclosure_prompt.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "features/home/presentation/home_log.h"

#include <QPointer>

DisclosurePrompt::DisclosurePrompt(QObject *parent)
    : QObject(parent)
{
}

void DisclosurePrompt::agree()
{
    // A second tap during the write would start another write and emit `finished` twice.
    if (m_agreeing)
        return;
    [[maybe_unused]] auto task = agreeAndFinish();
}

QCoro::Task<> DisclosurePrompt::agreeAndFinish()
{
    // The sheet may close and destroy this object while the write is suspended, so this pointer is
    // checked before a member is touched again.
    QPointer<DisclosurePrompt> self(this);
    m_agreeing = true;
    Q_EMIT agreeingChanged();
    try {
        co_await VpnDisclosure::accept();
    } catch (const std::exception &error) {
        qCWarning(lcHome) << "Home: could not store the disclosure acceptance" << error.what();
    }
    if (!self)
        co_return;
    m_agreeing = false;
    Q_EMIT agreeingChanged();
    Q_EMIT finished(true);
}

void DisclosurePrompt::readPolicy()
{
    Q_EMIT finished(false);
    rootNavigator().pushNamed(
        RouteNames::WebView,
        {{QStringLiteral("title"), QStringLiteral("Privacy Policy")},
         {QStringLiteral("url"), BootstrapService::instance().current().legal.privacyUrl}});
}

void DisclosurePrompt::decline() { Q_EMIT finished(false); }
