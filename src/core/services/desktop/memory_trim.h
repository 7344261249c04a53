#pragma once

/// Hands the heap's free pages back to the system (glibc's `malloc_trim`; nothing elsewhere). The client
/// calls it where a burst of allocations has just been freed: once start-up has settled, and when the
/// window goes to the tray and drops what it drew. It costs a few milliseconds, so never per frame.
namespace MemoryTrim {

void returnFreePages();

/// Makes every block of 128 KiB or more (a picture, a drawing layer) a mapping of its own, handed back to
/// the system as soon as it is freed. glibc otherwise raises that threshold the first time such a block is
/// freed, and the pictures drawn while pages change then come from the heap, where they raise the peak and
/// leave holes behind. Called once, first thing at start-up.
void mapLargeBlocksApart();

} // namespace MemoryTrim
