/*
 * Drives CDDB lookups through whole conversations and checks the outcome, the record and the
 * commands that reached the other end. Tests that need a live peer talk over loopback TCP to a
 * CDDBTestServer, whose threads answer from the matches and records added beforehand, while
 * CDDBLookup runs to its end in the calling thread. The protocol table instead feeds prepared
 * bytes through a socket pair into CDDBLookupOnSocket, so it can break off a reply at any byte.
 */
#include "CDDBClient.h"
#include "CDDBDiscInfo.h"
#include "CDDBTestServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

const QByteArray kRecord = "# xmcd\r\nDISCID=10021503\r\nDTITLE=Artist / Album\r\nTTITLE0=One\r\nTTITLE1=Two\r\nTTITLE2=Three\r\n";

// Builds the request for one fixed three-track disc, whose key 10021503 the tests also use for
// matches and records. The starts gain 150 frames, giving offsets 150, 15150 and 33150, or 2, 202
// and 442 seconds. Their digits add up to 2 + 4 + 10 = 16, hex 10; the length is 535 - 2 = 533
// seconds, hex 0215; and there are 03 tracks. Changing a start changes the key and breaks every
// test that spells it out.
CDDBRequest requestFor(uint16_t port)
{
    const auto info = ComputeCDDBDiscInfo(CDTableOfContents::fromTrackStarts({0, 15000, 33000}, 40000));
    CDDBRequest request;
    request.discId = info->discId;
    request.duration = info->duration;
    request.numTracks = info->numTracks;
    request.offsets = info->offsets;
    request.server = "127.0.0.1";
    request.port = port;
    request.user = "tester";
    request.host = "box";
    return request;
}

// Each wait is cut short so that a failing server costs about a second, while the total stays high
// enough that the read timeout is the one that strikes first.
CDDBLimits shortLimits()
{
    CDDBLimits limits;
    limits.connectTimeoutMs = 2000;
    // Well under the test server's delay, yet long enough for a loaded machine.
    limits.readTimeoutMs = 1000;
    limits.totalTimeoutMs = 10000;
    return limits;
}

// Tells whether some command line began with the prefix. It works on a copy of the server's log,
// so a line that arrives during the search is not seen.
bool sent(const CDDBTestServer& server, const QByteArray& prefix)
{
    for (const QByteArray& line : server.received())
        if (line.startsWith(prefix))
            return true;
    return false;
}

TEST(CDDBClientTest, AnExactMatchIsReadToItsEnd)
{
    CDDBTestServer server;
    server.addMatch("10021503", "rock 10021503 Artist / Album");
    server.addRecord("rock 10021503", kRecord);
    const CDDBResult result = CDDBLookup(requestFor(server.port()), {}, shortLimits());
    ASSERT_EQ(result.outcome, CDDBOutcome::Found) << result.detail.toStdString();
    // The record keeps its line ends and the closing dot line, just as they came over the wire.
    EXPECT_EQ(result.record, kRecord + ".\r\n");
    // The server reads the last line after the client has gone.
    for (int i = 0; i < 200 && server.received().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<QByteArray> lines = server.received();
    ASSERT_GE(lines.size(), 4u);
    // The server strips only the newline from a command, so these exact comparisons also require
    // that the client sends no carriage return.
    EXPECT_EQ(lines[0], "cddb hello tester box Spinnet 120");
    // The query carries the key, the number of tracks, the three frame offsets and the length in
    // seconds.
    EXPECT_EQ(lines[1], "cddb query 10021503 3 150 15150 33150 533");
    EXPECT_EQ(lines[2], "cddb read rock 10021503");
    EXPECT_EQ(lines[3], "quit");
}

// Two matches under one key make the server answer with a 211 list instead of a single 200 line.
// The client has to consume the list up to its dot before it sends the read, or the rest of the
// list would be taken for the reply to that read.
TEST(CDDBClientTest, SeveralMatchesTakeTheFirstAfterTheWholeList)
{
    CDDBTestServer server;
    server.addMatch("10021503", "jazz 10021503 First Listed");
    server.addMatch("10021503", "rock 10021503 Second Listed");
    server.addRecord("jazz 10021503", "DTITLE=First Listed\r\n");
    server.addRecord("rock 10021503", "DTITLE=Second Listed\r\n");
    const CDDBResult result = CDDBLookup(requestFor(server.port()), {}, shortLimits());
    ASSERT_EQ(result.outcome, CDDBOutcome::Found) << result.detail.toStdString();
    EXPECT_EQ(result.record, "DTITLE=First Listed\r\n.\r\n");
    EXPECT_TRUE(sent(server, "cddb read jazz 10021503"));
}

TEST(CDDBClientTest, EveryWayAServerCanFailEndsTheLookupWithNothing)
{
    struct Case
    {
        const char* what;
        CDDBTestServer::Mode mode;
        CDDBOutcome outcome;
        bool readSent;
    };
    // The last column says how far the conversation gets. Overlong, HugeRecord and CloseMidReply
    // answer the hello and the query normally and go wrong only in the record, so a read is sent;
    // the other cases end before that.
    const Case cases[] = {
        {"not found", CDDBTestServer::Mode::Normal, CDDBOutcome::NotFound, false},
        {"slow", CDDBTestServer::Mode::Slow, CDDBOutcome::TimedOut, false},
        {"silent", CDDBTestServer::Mode::Silent, CDDBOutcome::TimedOut, false},
        {"garbage", CDDBTestServer::Mode::Garbage, CDDBOutcome::ServerError, false},
        {"refused", CDDBTestServer::Mode::Refuses, CDDBOutcome::ConnectionRefused, false},
        {"overlong line", CDDBTestServer::Mode::Overlong, CDDBOutcome::BadReply, true},
        {"10 MB record", CDDBTestServer::Mode::HugeRecord, CDDBOutcome::BadReply, true},
        {"closed mid-reply", CDDBTestServer::Mode::CloseMidReply, CDDBOutcome::BadReply, true},
        {"match that is no disc", CDDBTestServer::Mode::BadMatch, CDDBOutcome::BadReply, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDDBTestServer server;
        server.setMode(c.mode);
        // Used by the Slow mode alone: 1500 ms before each reply is longer than the 1000 ms read
        // timeout, so the greeting is already too late.
        server.setDelayMs(1500);
        // Without a stored match the server answers 202, which is what the not found case needs.
        // The record modes need both entries, since the server looks up the stored record before
        // it swaps in or cuts the reply.
        if (c.outcome != CDDBOutcome::NotFound) {
            server.addMatch("10021503", "rock 10021503 Artist / Album");
            server.addRecord("rock 10021503", kRecord + kRecord + kRecord);
        }
        QElapsedTimer clock;
        clock.start();
        const CDDBResult result = CDDBLookup(requestFor(server.port()), {}, shortLimits());
        EXPECT_EQ(result.outcome, c.outcome) << result.detail.toStdString();
        EXPECT_TRUE(result.record.isEmpty());
        EXPECT_EQ(sent(server, "cddb read"), c.readSent);
        // Half of the total timeout, so a lookup that only ends when its whole time is used up
        // does not pass.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(CDDBOutcomeMessage(result.outcome).isEmpty());
    }
}

// In this mode the server greets with 201 instead of 200 and answers the hello with 402. Neither
// may end the lookup, because the query and the read still work.
TEST(CDDBClientTest, AReadOnlyServerAndARepeatedHelloAreAccepted)
{
    CDDBTestServer server;
    server.setMode(CDDBTestServer::Mode::ReadOnly);
    server.addMatch("10021503", "rock 10021503 Artist / Album");
    server.addRecord("rock 10021503", kRecord);
    EXPECT_EQ(CDDBLookup(requestFor(server.port()), {}, shortLimits()).outcome, CDDBOutcome::Found);
}

// Both a refused connection and an empty server name give SocketFailed. ConnectionRefused is a
// different outcome: there a server did answer, and turned the client away.
TEST(CDDBClientTest, NoServerThereFailsAtOnce)
{
    // A port that nobody listens on.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free port, and getsockname has to read the number back
    // before the socket is closed. The socket never listens, so a connection to that port is
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    EXPECT_EQ(CDDBLookup(requestFor(ntohs(address.sin_port)), {}, shortLimits()).outcome, CDDBOutcome::SocketFailed);
    CDDBRequest nameless = requestFor(1);
    nameless.server.clear();
    EXPECT_EQ(CDDBLookup(nameless, {}, shortLimits()).outcome, CDDBOutcome::SocketFailed);
}

// Spaces and line breaks in the user or host would add words or whole commands to the line. The
// table expects such bytes, other control characters and non-ASCII bytes to be dropped, a name to
// be cut at 64 characters, and user or localhost to fill in when nothing is left.
TEST(CDDBClientTest, TheHelloLineCarriesOnlySafeWords)
{
    struct Case { QByteArray user, host, line; };
    const Case cases[] = {
        {"evil user\r\nquit", "h\x01st", "cddb hello eviluserquit hst Spinnet 120"},
        {"", "", "cddb hello user localhost Spinnet 120"},
        {"\xc3\xbcml\xc3\xa4ut", "   ", "cddb hello mlut localhost Spinnet 120"},
        {QByteArray(300, 'a'), "box", "cddb hello " + QByteArray(64, 'a') + " box Spinnet 120"},
    };
    for (const Case& c : cases) {
        CDDBTestServer server;
        CDDBRequest request = requestFor(server.port());
        request.user = c.user;
        request.host = c.host;
        CDDBLookup(request, {}, shortLimits());
        // The lookup's result is of no interest, as no match is stored. The hello is the first
        // command, so it is logged however the lookup ends.
        ASSERT_FALSE(server.received().empty());
        EXPECT_EQ(server.received()[0], c.line);
    }
}

// The flag is raised 200 ms into the wait for a greeting that does not come. The lookup must
// therefore ask the callback while it waits, not just between replies.
TEST(CDDBClientTest, AStopRequestEndsAWaitingLookupQuickly)
{
    CDDBTestServer server;
    server.setMode(CDDBTestServer::Mode::Silent);
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    CDDBLimits limits;
    const CDDBResult result = CDDBLookup(requestFor(server.port()), [&stop] { return stop.load(); }, limits);
    // The thread writes to stop by reference, so it is joined before stop goes out of scope.
    stopper.join();
    EXPECT_EQ(result.outcome, CDDBOutcome::Stopped);
    EXPECT_LT(clock.elapsed(), 2000);
}

} // namespace

namespace {

// The whole of a server's side written up front; the client reads it as replies arrive.
CDDBResult lookupFromBytes(const QByteArray& replies)
{
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Nobody reads yet, so the whole text has to fit into the socket's buffer or this write would
    // block for good. The longest input is about 42 kB.
    EXPECT_EQ(::write(ends[1], replies.constData(), size_t(replies.size())), replies.size());
    ::shutdown(ends[1], SHUT_WR);
    CDDBLimits limits = shortLimits();
    // The far end is closed for writing, so the client meets the end of input right after the last
    // byte. It stays open for reading until the lookup returns, which gives the client's commands
    // somewhere to go.
    const CDDBResult result = CDDBLookupOnSocket(ends[0], requestFor(0), {}, limits);
    ::close(ends[1]);
    return result;
}

TEST(CDDBClientTest, RepliesThatBreakTheProtocolAreRefused)
{
    const QByteArray greeting = "200 ready\r\n";
    const QByteArray hello = "200 hello\r\n";
    struct Case { const char* what; QByteArray replies; CDDBOutcome outcome; };
    // Input that stops too early is a BadReply, but a status line that is there and makes no sense
    // is a ServerError, even the two characters 20. The same kind of code counts differently by
    // step: 431 to the hello is ConnectionRefused, while 403 to the query or the read is a
    // ServerError.
    const Case cases[] = {
        {"whole", greeting + hello + "200 rock 10021503 A / B\r\n210 rock 10021503\r\nDTITLE=A / B\r\n.\r\n", CDDBOutcome::Found},
        {"bare line ends", "200 ready\n200 hello\n200 rock 10021503 A\n210 ok\nDTITLE=A\n.\n", CDDBOutcome::Found},
        {"nothing", "", CDDBOutcome::BadReply},
        {"short status", "20", CDDBOutcome::ServerError},
        {"record without its end", greeting + hello + "200 rock 10021503 A\r\n210 ok\r\nDTITLE=A\r\n", CDDBOutcome::BadReply},
        {"match list without its end", greeting + hello + "211 list\r\nrock 10021503 A\r\n", CDDBOutcome::BadReply},
        {"empty match list", greeting + hello + "211 list\r\n.\r\n", CDDBOutcome::BadReply},
        {"match with a short identifier", greeting + hello + "200 rock 1002 A\r\n", CDDBOutcome::BadReply},
        {"match with a path", greeting + hello + "200 ../x 10021503 A\r\n", CDDBOutcome::BadReply},
        {"read refused", greeting + hello + "200 rock 10021503 A\r\n403 corrupt\r\n", CDDBOutcome::ServerError},
        {"read not found", greeting + hello + "200 rock 10021503 A\r\n401 none\r\n", CDDBOutcome::NotFound},
        {"hello refused", greeting + "431 no\r\n", CDDBOutcome::ConnectionRefused},
        {"hello odd", greeting + "500 what\r\n", CDDBOutcome::ServerError},
        {"query odd", greeting + hello + "403 database entry is corrupt\r\n", CDDBOutcome::ServerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDDBResult result = lookupFromBytes(c.replies);
        EXPECT_EQ(result.outcome, c.outcome) << result.detail.toStdString();
        EXPECT_EQ(result.record.isEmpty(), c.outcome != CDDBOutcome::Found);
    }
    // A match list of more lines than allowed.
    QByteArray longList = greeting + hello + "211 list\r\n";
    // Every line is a valid match and the list gets its closing dot, so the number of lines is the
    // only reason left to refuse it.
    for (int i = 0; i < 2100; ++i)
        longList += "rock 10021503 Same\r\n";
    EXPECT_EQ(lookupFromBytes(longList + ".\r\n").outcome, CDDBOutcome::BadReply);
}

} // namespace
