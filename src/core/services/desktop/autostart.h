#pragma once

#include <QByteArray>
#include <QString>

/// Launch at login through XDG Autostart: a desktop entry named after the application in
/// `$XDG_CONFIG_HOME/autostart` (`~/.config/autostart` when unset) that the session starts at login. Its
/// command starts the client in the background: the tray icon only, no window.
namespace Autostart {

/// Where the entry lives for this user.
QString entryPath();
/// Whether the entry exists. An entry the user turned off by hand (`Hidden=true`) counts as absent.
bool enabled();
/// Writes the entry (atomically, creating the folder) or removes it. Answers an empty string on
/// success, otherwise what went wrong, in a sentence for the user; nothing is half-written.
QString setEnabled(bool on);

/// The entry's text for a client started as `program` (quoted as desktop entries quote).
QByteArray entry(const QString &program);
/// How the entry names the running client: `quorvel` where that is what the search path finds, so the
/// entry survives an upgrade; otherwise the running binary's absolute path (a build from source).
QString program();

} // namespace Autostart
