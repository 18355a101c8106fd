#include "LargePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace LargePageHeap {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// glibc refuses larger values for the threshold of allocations served by their own mapping.
constexpr int kLargestHeapAllocation = 32 << 20;

std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

Reserve enable(std::size_t reserveBytes)
{
    Reserve result;
    if (reserveBytes == 0 || reserveBytes > std::size_t(INT_MAX) / 2)
        return result;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Big buffers (file contents, pictures) come from the heap too, and the heap grows in large
    // steps; it still gives back whatever lies free beyond one reserve at its top.
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapAllocation) != 1 || mallopt(M_TOP_PAD, int(reserveBytes)) != 1)
        return result;
    // Asking for more than the free top of the heap makes it grow by the request and the pad. A
    // top too large to ask for at once (larger requests get mappings of their own), as a second
    // call finds it, is first taken in pieces.
    constexpr int kMostPieces = 64;
    void* pieces[kMostPieces];
    int taken = 0;
    while (taken < kMostPieces && mallinfo2().keepcost >= std::size_t(kLargestHeapAllocation) / 2) {
        pieces[taken] = std::malloc(std::size_t(kLargestHeapAllocation) / 4);
        if (!pieces[taken])
            break;
        ++taken;
    }
    const std::size_t top = mallinfo2().keepcost;
    if (top < std::size_t(kLargestHeapAllocation) / 2) {
        // Kept in a volatile so the compiler cannot drop the pair.
        void* volatile grow = std::malloc(top + 4096);
        std::free(grow);
    }
    for (int i = 0; i < taken; ++i)
        std::free(pieces[i]);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (before == std::uintptr_t(-1) || after == std::uintptr_t(-1) || after <= before)
        return result;

    const std::uintptr_t start = roundUp(before, kLargePage);
    if (after <= start)
        return result;
    result.bytes = after - start;
    result.advised = madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE) == 0;
    return result;
}

void adviseBuffer(void* start, std::size_t bytes)
{
    const auto from = roundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) / kLargePage * kLargePage;
    if (to < from + 4 * kLargePage)
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace LargePageHeap
