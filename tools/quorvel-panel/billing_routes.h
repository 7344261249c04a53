#pragma once

class PanelContext;
class QHttpServer;

/// Premium: quotes with the demo coupon, checkout orders paid on the panel's own checkout page (its
/// "Pay" marks the order paid and starts the subscription), order status, and renewal cancel.
namespace BillingRoutes {

void install(QHttpServer &server, PanelContext &context);

} // namespace BillingRoutes
