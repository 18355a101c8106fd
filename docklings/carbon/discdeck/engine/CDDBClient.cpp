/*
 * Runs one CDDB lookup as a strict exchange of command and reply over a non-blocking socket.
 * Connection owns the socket, cuts the stream into lines and sends every wait for readiness
 * through waitFor(), which applies the timeouts and the stop request. CDDBLookup() connects first
 * and CDDBLookupOnSocket() adopts a socket; both then hand over to converse(), which steps through
 * greeting, hello, query and read. The first step that fails ends the lookup with its outcome.
 */
#include "CDDBClient.h"

#include "CDDBDiscInfo.h"

#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

// The longest single sleep in poll(), and so the longest time a stop request goes unnoticed during
// a wait.
constexpr int kSliceMs = 100;
using Clock = std::chrono::steady_clock;

// Owns its descriptor and closes it when destroyed. The stop function is held by reference and
// must outlive the connection; the limits are copied.
class Connection
{
public:
    Connection(const std::function<bool()>& stop, const CDDBLimits& limits)
        : m_stop(stop), m_limits(limits), m_deadline(Clock::now() + std::chrono::milliseconds(limits.totalTimeoutMs))
    {
    }
    // A socket connected elsewhere, now the connection's.
    void adopt(int fd)
    {
        // The socket is made non-blocking because a blocking recv() or send() could sleep past the
        // deadline even after poll() reported it ready.
        m_fd = fd;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    CDDBOutcome open(const QByteArray& server, uint16_t port, QString* detail)
    {
        if (server.isEmpty()) {
            *detail = QStringLiteral("no server");
            return CDDBOutcome::SocketFailed;
        }
        addrinfo hints{};
        // Takes both IPv4 and IPv6 addresses.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray service = QByteArray::number(port);
        if (getaddrinfo(server.constData(), service.constData(), &hints, &found) != 0 || !found) {
            *detail = QStringLiteral("the server name does not resolve");
            return CDDBOutcome::SocketFailed;
        }
        CDDBOutcome outcome = CDDBOutcome::SocketFailed;
        // A refused address leads to the next one. A timeout or a stop ends the loop at once, as
        // it applies to the lookup and not just to this address.
        for (addrinfo* address = found; address; address = address->ai_next) {
            outcome = connectTo(address, detail);
            if (outcome != CDDBOutcome::SocketFailed)
                break;
        }
        // Freed only after the loop, because connectTo() reads the socket addresses inside this
        // list.
        freeaddrinfo(found);
        return outcome;
    }

    // One line with its line end; "" at the end of the stream.
    CDDBOutcome readLine(QByteArray* line, QString* detail)
    {
        // Buffered lines are served before the socket is touched, since one recv() may bring
        // several lines or only part of one.
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                // The line end counts: with a limit of 1023, a newline at index 1022 passes and
                // one at index 1023 does not.
                if (end + 1 > m_limits.maxLineBytes)
                    return overlong(detail);
                *line = m_buffer.left(end + 1);
                m_buffer.remove(0, end + 1);
                return CDDBOutcome::Found;
            }
            // Stops a server that never sends a newline from growing the buffer without bound.
            if (m_buffer.size() > m_limits.maxLineBytes)
                return overlong(detail);
            // What is left after the close is handed out as a last line without its end. The call
            // after that finds the buffer empty and returns "".
            if (m_eof) {
                *line = m_buffer;
                m_buffer.clear();
                return CDDBOutcome::Found;
            }
            const CDDBOutcome waited = waitFor(POLLIN, m_limits.readTimeoutMs, detail);
            if (waited != CDDBOutcome::Found)
                return waited;
            char chunk[1024];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got < 0) {
                // Readiness from poll() is only a hint; go back and wait again.
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                *detail = QStringLiteral("connection lost");
                return CDDBOutcome::BadReply;
            }
            // Zero bytes means the server closed its side. The next turn of the loop deals with
            // what is still buffered.
            if (got == 0)
                m_eof = true;
            else
                m_buffer.append(chunk, got);
        }
    }

    CDDBOutcome send(const QByteArray& bytes, QString* detail)
    {
        // The socket may take only part of the bytes, so the loop goes on from the count already
        // accepted.
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const CDDBOutcome waited = waitFor(POLLOUT, m_limits.readTimeoutMs, detail);
            if (waited != CDDBOutcome::Found)
                return waited;
            // MSG_NOSIGNAL turns a write to a closed connection into an error here; otherwise
            // SIGPIPE could end the process.
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                *detail = QStringLiteral("connection lost");
                return CDDBOutcome::BadReply;
            }
            sent += n;
        }
        return CDDBOutcome::Found;
    }

private:
    CDDBOutcome overlong(QString* detail)
    {
        *detail = QStringLiteral("reply line longer than %1 bytes").arg(m_limits.maxLineBytes);
        return CDDBOutcome::BadReply;
    }

    CDDBOutcome connectTo(const addrinfo* address, QString* detail)
    {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
        if (fd < 0) {
            *detail = QStringLiteral("no socket");
            return CDDBOutcome::SocketFailed;
        }
        // Set before the connection stands, because waitFor() polls m_fd.
        m_fd = fd;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0)
            return CDDBOutcome::Found;
        // EINPROGRESS is the normal answer of a non-blocking connect.
        if (errno != EINPROGRESS) {
            *detail = QStringLiteral("connection refused");
            closeSocket();
            return CDDBOutcome::SocketFailed;
        }
        const CDDBOutcome waited = waitFor(POLLOUT, m_limits.connectTimeoutMs, detail);
        if (waited != CDDBOutcome::Found) {
            closeSocket();
            // A failed poll() comes back as BadReply, but no reply was due yet. As SocketFailed it
            // lets open() try the next address.
            return waited == CDDBOutcome::TimedOut || waited == CDDBOutcome::Stopped ? waited : CDDBOutcome::SocketFailed;
        }
        // The socket turns writable when the attempt ends, whether it worked or not; SO_ERROR
        // tells which.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            *detail = QStringLiteral("connection refused");
            closeSocket();
            return CDDBOutcome::SocketFailed;
        }
        return CDDBOutcome::Found;
    }

    void closeSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Forgetting the number keeps the destructor from closing it again after the system may
        // have given it to another file.
        m_fd = -1;
    }

    // Found when the socket is ready; checks the stop request every slice.
    CDDBOutcome waitFor(short events, int timeoutMs, QString* detail)
    {
        // The nearer of the two ends wins: with a 30000 ms read timeout but only 5000 ms left of
        // the whole lookup, the wait ends after 5000 ms.
        const auto limit = std::min(Clock::now() + std::chrono::milliseconds(timeoutMs), m_deadline);
        for (;;) {
            if (m_stop && m_stop()) {
                *detail = QStringLiteral("stopped");
                return CDDBOutcome::Stopped;
            }
            // Worked out anew on each turn, so slices and interrupted polls do not lengthen the
            // wait. Less than a millisecond left rounds down to 0 and counts as a timeout.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
            if (left <= 0) {
                *detail = QStringLiteral("the server did not answer in time");
                return CDDBOutcome::TimedOut;
            }
            pollfd p{m_fd, events, 0};
            // With 250 ms left and a silent socket this sleeps about 100, 100 and 50 ms, asking
            // m_stop before each.
            const int ready = ::poll(&p, 1, int(std::min<long long>(left, kSliceMs)));
            if (ready > 0)
                return CDDBOutcome::Found; // errors and hang-ups show in the read or write
            if (ready < 0 && errno != EINTR) {
                *detail = QStringLiteral("connection lost");
                return CDDBOutcome::BadReply;
            }
        }
    }

    const std::function<bool()>& m_stop;
    CDDBLimits m_limits;
    Clock::time_point m_deadline;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_eof = false;
};

// Reads the three leading digits, so "211 close matches" gives 2 * 100 + 1 * 10 + 1 = 211. A line
// without them yields 500, which converse() handles as an unexpected status.
int statusOf(const QByteArray& line)
{
    if (line.size() < 3)
        return 500;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return 500;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool isTerminator(const QByteArray& line)
{
    // The last form is a final "." that came without a line end before the server closed.
    return line == ".\r\n" || line == ".\n" || line == ".";
}

// The word is sent back inside the "cddb read" command. Letting through only these characters
// means that a reply cannot put a blank or a line end into it.
bool isCategory(const QByteArray& word)
{
    if (word.isEmpty() || word.size() > 64)
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

bool isDiscId(const QByteArray& word)
{
    // The cast matters: isxdigit() is undefined for negative values, which a plain char above 0x7F
    // can have.
    return word.size() == 8 && std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(uchar(c)); });
}

} // namespace

QByteArray CDDBOutcomeMessage(CDDBOutcome outcome)
{
    switch (outcome) {
    case CDDBOutcome::Found:
        return {};
    case CDDBOutcome::NotFound:
        return "CDDBThread: kCDNotFound\n";
    case CDDBOutcome::SocketFailed:
        return "CDDBThread: failed to create socket\n";
    case CDDBOutcome::ConnectionRefused:
        return "CDDBThread: kConnectionRefusedError\n";
    case CDDBOutcome::TimedOut:
        return "CDDBThread: kTimedOut\n";
    case CDDBOutcome::Stopped:
        return "CDDBThread: kStopped\n";
    // A broken reply shares the server error's text; only CDDBResult::outcome and detail tell them
    // apart.
    case CDDBOutcome::BadReply:
    case CDDBOutcome::ServerError:
        break;
    }
    return "CDDBThread: kServerError\n";
}

QByteArray CDDBSafeWord(const QByteArray& word, const QByteArray& fallback)
{
    QByteArray safe;
    // Unwanted characters are dropped, not replaced: "my host" becomes "myhost". Bytes above 0x7F
    // fail the test whether char is signed or not.
    for (char c : word)
        if (c > 0x20 && c < 0x7F && safe.size() < 64)
            safe.append(c);
    return safe.isEmpty() ? fallback : safe;
}

// Two tracks at frames 150 and 15000 with a duration of 400 seconds and the id 0x04019002 give
// "cddb query 04019002 2 150 15000 400".
QByteArray CDDBQueryLine(const CDDBRequest& request)
{
    QByteArray line = "cddb query " + CDDBDiscKey(request.discId).toLatin1() + ' ' + QByteArray::number(request.numTracks) + ' ';
    // Keeps the loop inside the offsets array when numTracks is larger than it.
    const uint32_t tracks = std::min<uint32_t>(request.numTracks, uint32_t(request.offsets.size()));
    for (uint32_t i = 0; i < tracks; ++i)
        line += QByteArray::number(request.offsets[i]) + ' ';
    line += QByteArray::number(request.duration) + '\n';
    return line;
}

namespace {

CDDBResult converse(Connection& connection, CDDBResult result, const CDDBRequest& request, const CDDBLimits& limits);

} // namespace

CDDBResult CDDBLookup(const CDDBRequest& request, const std::function<bool()>& stopRequested, const CDDBLimits& limits)
{
    CDDBResult result;
    Connection connection(stopRequested, limits);
    const CDDBOutcome opened = connection.open(request.server, request.port, &result.detail);
    if (opened != CDDBOutcome::Found) {
        result.outcome = opened;
        return result;
    }
    return converse(connection, std::move(result), request, limits);
}

CDDBResult CDDBLookupOnSocket(int fd, const CDDBRequest& request, const std::function<bool()>& stopRequested,
                              const CDDBLimits& limits)
{
    Connection connection(stopRequested, limits);
    // From here on the descriptor belongs to the connection and is closed on return, whatever the
    // outcome.
    connection.adopt(fd);
    return converse(connection, CDDBResult{}, request, limits);
}

namespace {

CDDBResult converse(Connection& connection, CDDBResult result, const CDDBRequest& request, const CDDBLimits& limits)
{
    // Every exit goes through here, so a partly read record is never returned with a failure.
    auto end = [&result](CDDBOutcome outcome) {
        result.outcome = outcome;
        if (outcome != CDDBOutcome::Found)
            result.record.clear();
        return result;
    };
    CDDBOutcome step = CDDBOutcome::Found;

    QByteArray line;
    auto read = [&]() {
        const CDDBOutcome outcome = connection.readLine(&line, &result.detail);
        // A real line holds at least its newline, so an empty one can only mean the end of the
        // stream, and at each step here a reply is still due.
        if (outcome == CDDBOutcome::Found && line.isEmpty()) {
            result.detail = QStringLiteral("the server closed the connection");
            return CDDBOutcome::BadReply;
        }
        return outcome;
    };
    // A parting courtesy: the outcome is already settled, so a failure to send it is ignored and
    // its text kept out of result.detail.
    auto quit = [&]() {
        QString ignored;
        connection.send("quit\n", &ignored);
    };

    // The server speaks first; nothing is sent before its greeting.
    if ((step = read()) != CDDBOutcome::Found)
        return end(step);
    switch (statusOf(line)) {
    case 200:
    case 201:
        break;
    case 432:
    case 433:
    case 434:
        return end(CDDBOutcome::ConnectionRefused);
    default:
        return end(CDDBOutcome::ServerError);
    }

    // The hello line is split at blanks, so a blank inside the user or host name would shift the
    // fields after it.
    const QByteArray hello = "cddb hello " + CDDBSafeWord(request.user, "user") + ' ' + CDDBSafeWord(request.host, "localhost")
                             + " Spinnet 120\n";
    if ((step = connection.send(hello, &result.detail)) != CDDBOutcome::Found || (step = read()) != CDDBOutcome::Found)
        return end(step);
    switch (statusOf(line)) {
    case 200:
    // 402 says that the handshake was already made, which is good enough to go on.
    case 402:
        break;
    case 431:
        return end(CDDBOutcome::ConnectionRefused);
    default:
        return end(CDDBOutcome::ServerError);
    }

    if ((step = connection.send(CDDBQueryLine(request), &result.detail)) != CDDBOutcome::Found
        || (step = read()) != CDDBOutcome::Found)
        return end(step);
    QByteArray match;
    const int queryStatus = statusOf(line);
    if (queryStatus == 200) {
        // Skips the status and its blank: "200 rock 04019002 Title" leaves "rock 04019002 Title".
        match = line.mid(4);
    } else if (queryStatus == 211) {
        // The first listed match; the rest of the list is read to its end.
        for (int lines = 0;; ++lines) {
            if (lines > limits.maxLines) {
                result.detail = QStringLiteral("match list too long");
                return end(CDDBOutcome::BadReply);
            }
            if ((step = read()) != CDDBOutcome::Found)
                return end(step);
            if (isTerminator(line))
                break;
            if (match.isEmpty())
                match = line;
        }
    } else if (queryStatus == 202) {
        quit();
        return end(CDDBOutcome::NotFound);
    } else {
        return end(CDDBOutcome::ServerError);
    }
    // Trimming removes the line end. Only the category and the disc id are used; the title after
    // them may hold blanks of its own.
    const QList<QByteArray> words = match.trimmed().split(' ');
    if (words.size() < 2 || !isCategory(words[0]) || !isDiscId(words[1])) {
        result.detail = QStringLiteral("malformed match");
        return end(CDDBOutcome::BadReply);
    }

    // Uses the id from the match, which for an inexact match can differ from the id in the
    // request.
    if ((step = connection.send("cddb read " + words[0] + ' ' + words[1] + '\n', &result.detail)) != CDDBOutcome::Found
        || (step = read()) != CDDBOutcome::Found)
        return end(step);
    switch (statusOf(line)) {
    case 210:
        break;
    case 401:
        // The entry named by the match is not there, so this ends like a query without a match.
        quit();
        return end(CDDBOutcome::NotFound);
    case 403:
        quit();
        return end(CDDBOutcome::ServerError);
    default:
        return end(CDDBOutcome::ServerError);
    }

    for (int lines = 0;; ++lines) {
        if (lines > limits.maxLines) {
            result.detail = QStringLiteral("record has too many lines");
            return end(CDDBOutcome::BadReply);
        }
        if ((step = read()) != CDDBOutcome::Found)
            return end(step);
        // Checked before appending, so the record never grows past the limit; the terminator line
        // counts too.
        if (result.record.size() + line.size() > limits.maxRecordBytes) {
            result.detail = QStringLiteral("record longer than %1 bytes").arg(limits.maxRecordBytes);
            return end(CDDBOutcome::BadReply);
        }
        result.record += line;
        // Tested after appending because the record keeps its closing "." line.
        if (isTerminator(line))
            break;
    }
    quit();
    return end(CDDBOutcome::Found);
}

} // namespace
