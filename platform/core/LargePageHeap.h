#pragma once

#include <cstddef>

// Lets the main heap grow in large steps that the kernel may back with 2 MB pages (transparent
// huge pages in "madvise" or "always" mode). A program that fills megabytes of fresh memory at
// start, such as a dock of thousands of items, otherwise takes a page fault per 4 KB page, and on
// virtual machines each of those is costly. Where the kernel offers no huge pages this only makes
// the heap grow in larger steps.
namespace LargePageHeap {

struct Reserve
{
    std::size_t bytes = 0;   // heap made ready for large pages; 0 when nothing could be done
    bool advised = false;    // the kernel took the advice
};

// Call once, early in main, before the heavy allocations. The reserve is address space: only
// what the program touches is committed.
Reserve enable(std::size_t reserveBytes = std::size_t(64) << 20);

// Asks for large pages for the whole 2 MB steps of a buffer about to be filled (a file read or
// written in one piece), so filling megabytes takes a page fault per 2 MB instead of per 4 KB.
// Buffers of less than a few large pages are left as they are. Only advice: nothing fails.
void adviseBuffer(void* start, std::size_t bytes);

} // namespace LargePageHeap
