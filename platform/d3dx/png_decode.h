// PNG decoding for our D3DX: every colour type and bit depth libpng expands,
// to 32-bit ARGB, with damaged, truncated or oversized files refused.
#pragma once

#include "pixel_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace pngdec {

// Leaves new elements uninitialised: a decoder writes every pixel anyway. The
// memory is pixel memory (see pixel_memory.h).
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* p = pixmem::Allocate(n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { pixmem::Free(p); }
    template <class U>
    void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
};

struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint32_t, UninitAllocator<uint32_t>> argb; // top row first
};

// Larger images are refused before any pixel memory is taken.
constexpr unsigned kMaxDimension = 8192;
constexpr size_t kMaxPixels = size_t{4096} * 4096;

bool PngDecode(const uint8_t* data, size_t size, Image* out);
// Reads a whole file (game path, backslashes allowed); false when it cannot be read.
bool PngReadFile(const char* name, std::vector<uint8_t>* bytes);
// Reads and decodes a picture file (game path): what every loader does with it.
bool PngLoadFile(const char* name, Image* out);
// The prefetch worker's result for this file (see image_prefetch.h): true when
// it had one, or finishes the one it is working on now, with *ok and the image
// filled in as PngLoadFile would; false when the caller reads the file itself.
bool PngTakePrefetched(const char* name, Image* out, bool* ok);

} // namespace pngdec
