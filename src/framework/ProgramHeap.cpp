/*
 * Sets the glibc heap's mmap and trim thresholds; with other C libraries Configure does nothing.
 */
#include "ProgramHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProgramHeap {

void Configure()
{
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, MmapThreshold);
  mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}

} // namespace ProgramHeap
