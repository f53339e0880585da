// Memory for pixels: decoded pictures and the textures and surfaces they go
// into. Large blocks come from one reserved region that the kernel may back
// with 2 MB pages: a picture's first write then costs one page fault per 2 MB
// instead of one per 4 KB (on a virtual machine each fault costs about 12 us,
// which made the faults of the start-up's pictures cost more than decoding
// them). Small blocks, and everything once the region is full, come from
// malloc. Safe to use from several threads.
#pragma once

#include <cstddef>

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
