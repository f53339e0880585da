// PNG decoding for our D3DX: every colour type and bit depth libpng expands,
// to 32-bit ARGB, with damaged, truncated or oversized files refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace pngdec {

// Leaves new elements uninitialised: a decoder writes every pixel anyway.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) {}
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

} // namespace pngdec
