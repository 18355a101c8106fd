#pragma once

// Watches named pipes that nothing may open for reading. A reader that opens one anyway (and would
// wait there for ever, its program frozen) is let go at once, as a writer that comes and leaves
// lets it go, and the watch remembers it: the fault then fails a check instead of hanging the test.
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class PipeWatch
{
public:
    explicit PipeWatch(const QStringList& pipes)
    {
        for (const QString& pipe : pipes)
            m_pipes.append(QFile::encodeName(pipe));
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                for (const QByteArray& pipe : std::as_const(m_pipes)) {
                    // Only a pipe (a test may put one in a file's place later). Without a reader
                    // this open fails at once (ENXIO); with one it succeeds, and closing it again
                    // hands that reader the end of the file.
                    struct stat seen{};
                    if (::stat(pipe.constData(), &seen) != 0 || !S_ISFIFO(seen.st_mode))
                        continue;
                    const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd < 0)
                        continue;
                    if (::fstat(fd, &seen) == 0 && S_ISFIFO(seen.st_mode))
                        m_readers.fetch_add(1);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop.store(true);
        m_thread.join();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // How often a reader was found on one of the pipes.
    int readersSeen() const { return m_readers.load(); }

private:
    QList<QByteArray> m_pipes;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};
