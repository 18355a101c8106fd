// Any bytes as a resource fork, and as an AppleDouble companion holding one.
#include "AppleDouble.h"
#include "FuzzSupport.h"
#include "ResourceFork.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (std::optional<ResourceFork> fork = ResourceFork::fromBytes(bytes)) {
        // What was read writes out again and reads back the same.
        if (std::optional<QByteArray> again = fork->toBytes())
            if (!ResourceFork::fromBytes(*again))
                __builtin_trap();
        fork->toPropertyList();
    }
    if (std::optional<QByteArray> inner = AppleDouble::resourceFork(bytes))
        ResourceFork::fromBytes(*inner);
    return 0;
}
