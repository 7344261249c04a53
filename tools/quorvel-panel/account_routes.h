#pragma once

class PanelContext;
class QHttpServer;

/// The signed-in account: profile, entitlements, deletion, and its devices ("/api/v1/me",
/// "/api/v1/devices").
namespace AccountRoutes {

void install(QHttpServer &server, PanelContext &context);

} // namespace AccountRoutes
