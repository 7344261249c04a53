#pragma once

/// The client's command line: `quorvel status`, `quorvel connect [LOCATION]`, `quorvel disconnect` and
/// `quorvel locations`, each with `--json` for scripts, and `quorvel --help`. Each talks to the running
/// client over D-Bus (`ControlBus`); `connect` starts the client in the background when it is not
/// running and waits at most 30 s for it to connect. LOCATION is a location's id, city or country in any
/// case (see `matchLocations`).
///
/// Exit statuses: 0 done; 1 failed (no answer in time, an unexpected error); 2 a usage error or a
/// LOCATION that names no location or more than one (the candidates are listed); 3 "Quorvel is not
/// running." (not for `connect`); 4 the client refused (not signed in, a premium location, …), with its
/// reason.
namespace CommandLine {

enum Exit { Ok = 0, Failed = 1, Usage = 2, NotRunning = 3, Refused = 4 };

/// How long `connect` waits for the connection, including a start of the client.
inline constexpr int ConnectWaitMs = 30000;

/// Whether the arguments ask for a command (or `--help`) rather than the window.
bool isCommand(int argc, char **argv);
/// Runs the command in a core application of its own; answers the exit status.
int run(int argc, char **argv);

} // namespace CommandLine
