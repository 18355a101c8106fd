#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// One CDDB lookup over TCP (the CDDB protocol, level 1): greeting, "cddb hello", "cddb query",
// "cddb read" of the first match, "quit". Plain sockets, no stdio. Every reply is bounded (line
// length, lines, record size), connecting and each read time out, and a stop request ends the
// lookup within a tenth of a second. A reply that breaks the protocol ends it with BadReply.
struct CDDBRequest
{
    uint32_t discId = 0;
    uint32_t duration = 0;
    uint32_t numTracks = 0;
    std::array<uint32_t, 100> offsets{};
    QByteArray server;
    uint16_t port = 888;
    // Words of the hello line; made safe for the protocol (see CDDBSafeWord) before they are sent.
    QByteArray user;
    QByteArray host;
};

struct CDDBLimits
{
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 30000;   // with nothing arriving
    int totalTimeoutMs = 120000; // the whole lookup
    int maxLineBytes = 1023;     // a line with its line end
    int maxRecordBytes = 32767;
    int maxLines = 2000;         // of a match list or a record
};

enum class CDDBOutcome {
    Found,
    NotFound,
    SocketFailed,      // no address, no socket, no connection
    ConnectionRefused, // the server would not serve us (432-434, 431)
    ServerError,       // an unexpected status
    BadReply,          // a reply that breaks the protocol or its bounds, or a connection lost mid-reply
    TimedOut,
    Stopped,
};

struct CDDBResult
{
    CDDBOutcome outcome = CDDBOutcome::SocketFailed;
    // Found: the record after the 210 line, every line with its line end, up to and including ".".
    QByteArray record;
    QString detail;
};

CDDBResult CDDBLookup(const CDDBRequest& request, const std::function<bool()>& stopRequested,
                      const CDDBLimits& limits = {});

// The same exchange over a socket already connected (tests and fuzzing); the lookup closes it.
CDDBResult CDDBLookupOnSocket(int fd, const CDDBRequest& request, const std::function<bool()>& stopRequested,
                              const CDDBLimits& limits = {});

// The log line of an outcome, e.g. "CDDBThread: kServerError\n".
QByteArray CDDBOutcomeMessage(CDDBOutcome outcome);

// A word for the hello line: printable ASCII without blanks, at most 64 characters; the fallback
// when nothing is left.
QByteArray CDDBSafeWord(const QByteArray& word, const QByteArray& fallback);

// The query line: "cddb query %08lx %ld <offsets> %ld\n".
QByteArray CDDBQueryLine(const CDDBRequest& request);
