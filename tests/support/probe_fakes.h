#pragma once

/// The stand-ins that probes of the real start-up (src/main.cpp linked with a probe) run over: an in-process
/// FakePanel serving a catalogue of three locations (Tokyo premium and locked), a tunnel it always
/// provisions, a sign-in that takes any password for Ada (a free account), two named plans in subscription
/// mode, and the public-address lookup; the speed test is pointed at it too (its transfers go unanswered),
/// so nothing leaves the machine. The tunnel is a FakeTunnelBackend, so a connect needs no root.
///
/// Call `start` from a Q_COREAPP_STARTUP_FUNCTION, before the start-up builds its services.
namespace ProbeFakes {

void start();

} // namespace ProbeFakes
