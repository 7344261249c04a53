#pragma once

#include "core/store/box.h"

/// The client's one local store: where it lives and the box every part of the program reads and writes.
namespace Store {

/// The one box the client uses.
inline constexpr const char *BoxName = "Quorvel";

/// The user's documents directory as `xdg-user-dir DOCUMENTS` reports it (first line of its output, any
/// trailing "/" dropped). Throws `StoreError("Unable to get application documents directory")` when
/// the tool is missing, fails or prints nothing.
QString documentsDirectory();

/// Opens the box `name` in `directory` as the process's store (see `Box::open`). Throws `StoreError`.
/// Opening again replaces the previous box (used by tests).
Box &openBox(const QString &name, const QString &directory);

/// The open box. Only valid after `openBox`; the start-up sequence opens it before anything reads it.
Box &box();

/// Whether `openBox` has succeeded.
bool isOpen();

/// Closes the box (waiting for pending writes). Used by tests and tools.
void closeBox();

} // namespace Store
