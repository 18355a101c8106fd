/*
 * Plays a CDDB server on a loopback port, well behaved or failing in a chosen way. One thread
 * accepts connections and gives each its own thread, which runs talk until the client leaves, a
 * mode ends the conversation or the server is destroyed. The matches, the records and the log of
 * received lines are shared with the test and guarded by m_lock. No wait blocks for long without
 * looking at m_stop, so the destructor can join every thread.
 */
#include "CDDBTestServer.h"

#include <QList>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Repeats the call because send may take only part of the bytes. A client may hang up in the
// middle of a record; MSG_NOSIGNAL turns that into an error return, where SIGPIPE would end the
// whole test program.
void sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// Made once per process, before any client waits for it.
const QByteArray& hugeRecord()
{
    static const QByteArray record = [] {
        // One line is 5 + 70 + 2 = 77 bytes. 10485760 / 77 rounds down to 136178, and one more
        // line brings the record to 10485783 bytes, just over 10 MB.
        const QByteArray filler = "EXTD=" + QByteArray(70, 'y') + "\r\n";
        return filler.repeated(10 * 1024 * 1024 / int(filler.size()) + 1);
    }();
    return record;
}

} // namespace

// Binds to port 0 and reads back the port the kernel chose, so servers in parallel tests do not
// collide. The socket listens before the thread starts, so a client may connect as soon as the
// constructor returns.
CDDBTestServer::CDDBTestServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 16);
    socklen_t size = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

// The order matters. The accepting thread is joined first because it adds to m_talks, which must
// not grow during the loop over it. The listener is closed last because that thread polls it.
CDDBTestServer::~CDDBTestServer()
{
    m_stop = true;
    m_held = false;
    m_thread.join();
    for (std::thread& talk : m_talks)
        talk.join();
    ::close(m_listener);
}

void CDDBTestServer::setMode(Mode mode)
{
    // Builds the big record here, so that the time it takes does not count against a client's read
    // timeout.
    if (mode == Mode::HugeRecord)
        hugeRecord();
    m_mode = mode;
}

void CDDBTestServer::addMatch(const QString& discKey, const QByteArray& matchLine)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Matches for one disc keep the order in which they were added, and the 211 list sends them in
    // that order.
    m_matches[discKey].append(matchLine);
}

void CDDBTestServer::addRecord(const QByteArray& categoryAndId, const QByteArray& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.insert(categoryAndId, record);
}

std::vector<QByteArray> CDDBTestServer::received() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

void CDDBTestServer::serve()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // Wakes every 50 ms to look at m_stop, since a blocking accept would keep the destructor
        // waiting.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the greeting, so a test can see the connection even while the server is
        // held.
        ++m_connections;
        m_talks.emplace_back([this, fd] {
            talk(fd);
            ::close(fd);
        });
    }
}

void CDDBTestServer::talk(int fd)
{
    // Waits in steps of 10 ms, for at least the given time and for as long as the server is held.
    // With 0 it returns at once unless held, so hold stops every reply.
    auto pause = [this](int ms) {
        for (int waited = 0; (waited < ms || m_held) && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    auto reply = [&](const QByteArray& bytes) {
        pause(m_mode == Mode::Slow ? m_delayMs.load() : 0);
        if (!m_stop)
            sendAll(fd, bytes);
    };
    // Taken once, so a later setMode affects new connections but not the course of this one. Only
    // the delay for Slow is looked up again at each reply.
    const Mode mode = m_mode;
    if (mode == Mode::Silent) {
        pause(60000);
        return;
    }
    if (mode == Mode::Garbage) {
        reply(QByteArray("\x01\x02\xff garbage \x7f\r\n"));
        pause(200);
        return;
    }
    // A refusing server still enters the loop below and stays there until the client hangs up.
    reply(mode == Mode::Refuses ? "433 No connections allowed: X users allowed, Y currently active\r\n"
          : mode == Mode::ReadOnly ? "201 test CDDBP server v1.5 ready at now\r\n"
                                   : "200 test CDDBP server v1.5 ready at now\r\n");
    // TCP keeps no line boundaries: one recv may bring half a command or several, so the
    // unfinished rest stays here for the next round.
    QByteArray buffer;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        buffer.append(chunk, got);
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Logged before the reply goes out, so a client that has its answer can count on
                // the line being in received().
                m_received.push_back(line);
            }
            const QList<QByteArray> words = line.split(' ');
            if (line == "quit") {
                reply("230 bye\r\n");
                return;
            }
            if (line.startsWith("cddb hello ")) {
                reply(mode == Mode::ReadOnly ? "402 Already shook hands\r\n" : "200 Hello and welcome\r\n");
            } else if (line.startsWith("cddb query ") && words.size() > 2) {
                QList<QByteArray> matches;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    matches = m_matches.value(QString::fromLatin1(words[2]));
                }
                if (mode == Mode::BadMatch)
                    reply("200 rock ../../etc/passwd Title\r\n");
                else if (matches.isEmpty())
                    reply("202 No match found\r\n");
                else if (matches.size() == 1)
                    reply("200 " + matches[0] + "\r\n");
                else {
                    QByteArray list = "211 Found inexact matches, list follows (until terminating `.')\r\n";
                    for (const QByteArray& match : matches)
                        list += match + "\r\n";
                    reply(list + ".\r\n");
                }
            } else if (line.startsWith("cddb read ") && words.size() == 4) {
                QByteArray record;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    // "cddb read rock 10021503" looks up "rock 10021503", the form in which
                    // addRecord expects its key.
                    record = m_records.value(words[2] + ' ' + words[3]);
                }
                if (record.isEmpty()) {
                    reply("401 Specified CDDB entry not found.\r\n");
                    continue;
                }
                const QByteArray head = "210 " + words[2] + ' ' + words[3] + " CD database entry follows (until terminating `.')\r\n";
                // The check for an empty record comes first, so Overlong and HugeRecord take
                // effect only if the test has stored some record under this key.
                if (mode == Mode::Overlong)
                    record = "# xmcd\r\nDTITLE=" + QByteArray(4000, 'x') + "\r\n";
                if (mode == Mode::HugeRecord)
                    record = hugeRecord();
                // The client gets the 210 line and half of the record, then the end of the
                // connection instead of the closing dot.
                if (mode == Mode::CloseMidReply) {
                    reply(head + record.left(record.size() / 2));
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
                reply(head + record + ".\r\n");
            } else {
                reply("500 Unrecognized command.\r\n");
            }
        }
    }
}
