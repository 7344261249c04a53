#pragma once

#include "panel_config.h"

/// The root side of the exit lab, one process per lab, started by the panel (directly as root, or
/// through `sudo -n`) and driven over its standard input and output, one JSON object per line each way:
///
/// - {"cmd": "up", "exits": [{"code", "privateKey"}]} builds the lab (first what the record of a killed
///   run with the same prefix lists is removed; the lab is refused when links or namespaces with its
///   prefix exist that it did not make, or when the host routes part of 10.77.0.0/16 other than by its
///   default route): the home namespace and one namespace per exit, each on a veth
///   link to this namespace, with a wireguard-go server, shaped rate and delay (`tc` tbf, and netem
///   where the kernel has it) and the exit's own outside services on the service address. Answers
///   {"ok", "netem", "hostAddress", "error"}.
/// - {"cmd": "add", "exit", "publicKey", "address"} and {"cmd": "remove", "exit", "publicKey"} change
///   an exit's peers; {"cmd": "stats", "exit", "publicKey"} answers {"ok", "rx", "tx", "handshake"}.
///
/// Every argument is checked (exit codes from the catalogue, WireGuard key form, an address of the
/// exit's own network) before any program runs, and programs run without a shell; input lines nested
/// too deep are not read. Everything the lab makes is written to its record (`stateFile`) before it is
/// made, and removal takes only what the record lists. The lab is removed when the input ends (the panel
/// stopped or died), on SIGTERM, SIGINT or SIGHUP, and when the owning process is gone (checked every
/// second). A lock per prefix keeps two keepers apart. The exits' services give up root for nobody.
namespace LabKeeper {

/// With `config.cleanOnly`, removes what the record of a killed keeper lists and ends.
int run(const PanelConfig &config, const QString &program);

/// The record of what the lab with `prefix` made (readable by everyone, written only by root): its
/// namespaces, links and routes, and its processes with their start times. Clean-up removes what it
/// lists and nothing else.
QString stateFile(const QString &prefix);

} // namespace LabKeeper
