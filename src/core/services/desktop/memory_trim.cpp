/*
 * Wraps two glibc heap calls; built against another C library, both functions do nothing.
 */
#include "core/services/desktop/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryTrim::returnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MemoryTrim::mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
