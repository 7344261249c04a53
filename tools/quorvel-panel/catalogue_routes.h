#pragma once

#include <QString>

class PanelContext;
class QHttpServer;

/// What the client reads before and around sign-in: the bootstrap document, the plans, the location
/// catalogue and the recommended location. The bootstrap and the catalogue carry entity tags and answer
/// 304 to a matching "If-None-Match".
namespace CatalogueRoutes {

void install(QHttpServer &server, PanelContext &context);

/// Active tunnels of an exit as a share of its 253 device addresses, rounded up.
int loadPercent(PanelContext &context, const QString &exitId);

} // namespace CatalogueRoutes
