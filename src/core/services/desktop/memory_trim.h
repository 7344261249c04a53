#pragma once

/// Hands the heap's free pages back to the system (glibc's `malloc_trim`; nothing elsewhere). The client
/// calls it where a burst of allocations has just been freed: once start-up has settled, and when the
/// window goes to the tray and drops what it drew. It costs a few milliseconds, so never per frame.
namespace MemoryTrim {

void returnFreePages();

} // namespace MemoryTrim
