#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A CDDB server on loopback for the tests: real TCP, answering "cddb hello", "cddb query" and
// "cddb read" from fixture records, and misbehaving on request.
class CDDBTestServer
{
public:
    enum class Mode {
        Normal,
        Slow,        // waits `delayMs` before every reply
        Silent,      // accepts and never says a word
        Garbage,     // greets with noise
        Overlong,    // a record line of 4000 bytes
        HugeRecord,  // a record of 10 MB
        CloseMidReply, // closes the connection halfway through the record
        Refuses,     // greets with 433
        ReadOnly,    // greets with 201 and answers hello with 402
        BadMatch,    // a match line whose disc identifier is not one
    };

    CDDBTestServer();
    ~CDDBTestServer();

    uint16_t port() const { return m_port; }
    void setMode(Mode mode);
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Matches of a disc identifier ("%08lx") as "category id title" and the records by "category id".
    void addMatch(const QString& discKey, const QByteArray& matchLine);
    void addRecord(const QByteArray& categoryAndId, const QByteArray& record);

    // Every line the clients sent, in order.
    std::vector<QByteArray> received() const;
    int connections() const { return m_connections.load(); }
    // Stops answering until released, so lookups stay running.
    void hold(bool held) { m_held = held; }

private:
    void serve();
    void talk(int fd);

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<Mode> m_mode{Mode::Normal};
    std::atomic<int> m_delayMs{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    QHash<QString, QList<QByteArray>> m_matches;
    QHash<QByteArray, QByteArray> m_records;
    std::vector<QByteArray> m_received;
    std::thread m_thread;
    std::vector<std::thread> m_talks;
};
