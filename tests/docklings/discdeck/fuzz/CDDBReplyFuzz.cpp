// Any bytes as a CDDB server's replies to one lookup: the client reads them from a socket and
// must end with a result, never more than its bounds allow.
#include "CDDBClient.h"
#include "FuzzSupport.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What fits the socket's buffer at once: the server's side writes it all and is done.
    if (size > 100000)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    int buffer = 1 << 20;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(ends[1], data + written, size - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    ::shutdown(ends[1], SHUT_WR);
    CDDBRequest request;
    request.discId = 0x10021503;
    request.numTracks = 3;
    CDDBLimits limits;
    limits.readTimeoutMs = 50;
    limits.totalTimeoutMs = 500;
    const CDDBResult result = CDDBLookupOnSocket(ends[0], request, {}, limits);
    if (result.record.size() > limits.maxRecordBytes)
        __builtin_trap();
    ::close(ends[1]);
    return 0;
}
