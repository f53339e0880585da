// Memory for pixels: decoded pictures and the textures and surfaces they go
// into. Large blocks come from one reserved region that the kernel may back
// with 2 MB pages: a picture's first write then costs one page fault per 2 MB
// instead of one per 4 KB (on a virtual machine each fault costs about 12 us,
// which made the faults of the start-up's pictures cost more than decoding
// them). Small blocks, everything once the region is full, and every block in
// an AddressSanitizer build come from malloc. Safe to use from several threads.
#pragma once

#include <cstddef>

// Under AddressSanitizer every block comes from malloc, so a read or write
// past a picture's end is still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_PIXMEM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QZ_PIXMEM_ASAN 1
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(QZ_PIXMEM_ASAN)
#define QZ_PIXMEM_REGION 1
#else
#define QZ_PIXMEM_REGION 0
#endif

namespace pixmem {

// Blocks of at least this many bytes come from the region.
constexpr size_t kLargeBlock = size_t{16} << 10;

// nullptr when there is no memory; contents undefined.
void* Allocate(size_t bytes);
// nullptr when there is no memory; every byte zero.
void* AllocateZeroed(size_t bytes);
// Any block of Allocate or AllocateZeroed, or nullptr.
void Free(void* block);

// Whether a block lies in the reserved region (for tests).
bool InRegion(const void* block);

} // namespace pixmem
