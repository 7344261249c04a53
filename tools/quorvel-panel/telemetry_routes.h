#pragma once

class PanelContext;
class QHttpServer;

/// The client's product events ("/api/v1/telemetry/events"): kept with the account and device that sent
/// them, the newest `Kept` only.
namespace TelemetryRoutes {

inline constexpr int MaxBatch = 500;
inline constexpr int Kept = 20000;

void install(QHttpServer &server, PanelContext &context);

} // namespace TelemetryRoutes
