#include "LargePageHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The heap's own mappings flagged for huge pages, as the kernel reports them.
bool heapHasHugePageAdvice()
{
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(maps, line)) {
        // A mapping's first line starts with its address range; its fields follow as "Name: value".
        const std::string first = line.substr(0, line.find(' '));
        if (first.find('-') != std::string::npos && first.back() != ':')
            inHeap = line.find("[heap]") != std::string::npos;
        if (inHeap && line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(LargePageHeapTest, TheHeapGrowsByTheReserveAndStillServesEverySize)
{
    const LargePageHeap::Reserve reserve = LargePageHeap::enable(std::size_t(16) << 20);
    // The heap really grew: at least the reserve less the part before the first large page, and
    // less what another thread may have freed into the heap's top while it grew.
    EXPECT_GE(reserve.bytes, std::size_t(13) << 20);
    if (reserve.advised)
        EXPECT_TRUE(heapHasHugePageAdvice());

    std::vector<void*> blocks;
    for (const std::size_t size : {std::size_t(1), std::size_t(4096), std::size_t(200) << 10, std::size_t(5) << 20,
                                   std::size_t(40) << 20}) {
        void* block = std::malloc(size);
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0x5a, size);
        EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0x5a);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

// A second, larger reserve (a document of hundreds of megabytes) grows the heap again, though the
// first left more free at its top than can be asked for at once.
TEST(LargePageHeapTest, ALargerReserveLaterGrowsTheHeapAgain)
{
    ASSERT_GT(LargePageHeap::enable(std::size_t(48) << 20).bytes, 0u);
    const LargePageHeap::Reserve larger = LargePageHeap::enable(std::size_t(256) << 20);
    EXPECT_GE(larger.bytes, std::size_t(200) << 20);
    if (larger.advised)
        EXPECT_TRUE(heapHasHugePageAdvice());
    void* block = std::malloc(std::size_t(1) << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, std::size_t(1) << 20);
    std::free(block);
}

TEST(LargePageHeapTest, NoReserveAsksForNothing)
{
    const LargePageHeap::Reserve reserve = LargePageHeap::enable(0);
    EXPECT_EQ(reserve.bytes, 0u);
    EXPECT_FALSE(reserve.advised);
}
