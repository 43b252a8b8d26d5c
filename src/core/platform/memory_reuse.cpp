/*
 * Fixes three glibc malloc thresholds for the whole process, which also stops glibc adjusting them
 * itself; elsewhere it does nothing.
 */
#include "core/platform/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vx {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    constexpr int kMegabyte = 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, 128 * kMegabyte);
    mallopt(M_MMAP_THRESHOLD, 32 * kMegabyte);
    mallopt(M_TOP_PAD, 16 * kMegabyte);
#endif
}

}  // namespace vx
