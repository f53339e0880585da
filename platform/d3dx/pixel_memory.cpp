// The pixel memory region: reserved once (address space only), advised for
// 2 MB pages, handed out first-fit from the blocks given back and else from
// the untouched rest above the highest block so far, which is still zero.
#include "pixel_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#if QZ_PIXMEM_REGION
#include <sys/mman.h>
#endif

namespace pixmem {

namespace {

#if QZ_PIXMEM_REGION

// Address space only: a page is taken when it is first written.
constexpr size_t kRegionBytes = size_t{1} << 30;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kGrain = 4096;

class Region {
public:
    Region()
    {
        void* raw = mmap(nullptr, kRegionBytes + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (raw == MAP_FAILED)
            return;
        base_ = (reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1);
        end_ = base_ + kRegionBytes;
        top_ = base_;
#ifdef MADV_HUGEPAGE
        // Where the kernel gives 2 MB pages only to those who ask.
        madvise(reinterpret_cast<void*>(base_), kRegionBytes, MADV_HUGEPAGE);
#endif
    }

    bool Contains(const void* p) const
    {
        const auto a = reinterpret_cast<uintptr_t>(p);
        return base_ != 0 && a >= base_ && a < end_;
    }

    void* Take(size_t bytes, bool zeroed)
    {
        if (base_ == 0 || bytes > kRegionBytes)
            return nullptr;
        const size_t size = (bytes + kGrain - 1) & ~(kGrain - 1);
        uintptr_t at = 0;
        bool written = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->second < size)
                    continue;
                at = it->first;
                const size_t left = it->second - size;
                free_.erase(it);
                if (left != 0)
                    free_[at + size] = left;
                written = true;
                break;
            }
            if (at == 0) {
                if (end_ - top_ < size)
                    return nullptr;
                at = top_;
                top_ += size;
            }
            used_[at] = size;
        }
        void* block = reinterpret_cast<void*>(at);
        // A block given back before holds its last owner's pixels.
        if (zeroed && written)
            std::memset(block, 0, bytes);
        return block;
    }

    void Give(void* p)
    {
        const auto a = reinterpret_cast<uintptr_t>(p);
        std::lock_guard<std::mutex> lock(mutex_);
        auto used = used_.find(a);
        if (used == used_.end())
            return;
        size_t size = used->second;
        used_.erase(used);
        // Joined with the free neighbours on both sides.
        auto next = free_.lower_bound(a);
        if (next != free_.end() && next->first == a + size) {
            size += next->second;
            next = free_.erase(next);
        }
        if (next != free_.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == a) {
                prev->second += size;
                return;
            }
        }
        free_[a] = size;
    }

private:
    std::mutex mutex_;
    uintptr_t base_ = 0, end_ = 0, top_ = 0;
    std::map<uintptr_t, size_t> free_, used_; // address -> bytes
};

// Never destroyed: blocks may be given back by destructors at exit.
Region& TheRegion()
{
    static Region* region = new Region();
    return *region;
}

#endif

} // namespace

void* Allocate(size_t bytes)
{
#if QZ_PIXMEM_REGION
    if (bytes >= kLargeBlock)
        if (void* block = TheRegion().Take(bytes, false))
            return block;
#endif
    return std::malloc(bytes != 0 ? bytes : 1);
}

void* AllocateZeroed(size_t bytes)
{
#if QZ_PIXMEM_REGION
    if (bytes >= kLargeBlock)
        if (void* block = TheRegion().Take(bytes, true))
            return block;
#endif
    return std::calloc(bytes != 0 ? bytes : 1, 1);
}

void Free(void* block)
{
    if (block == nullptr)
        return;
#if QZ_PIXMEM_REGION
    if (TheRegion().Contains(block)) {
        TheRegion().Give(block);
        return;
    }
#endif
    std::free(block);
}

bool InRegion(const void* block)
{
#if QZ_PIXMEM_REGION
    return TheRegion().Contains(block);
#else
    (void)block;
    return false;
#endif
}

} // namespace pixmem
