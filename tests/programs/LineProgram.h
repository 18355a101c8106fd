#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

inline constexpr int kPatience = 60000; // generous: the machine may be busy with other tests' programs

// A helper program talked to a line at a time.
class LineProgram
{
public:
    ~LineProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    // The lines written since the last line taken, up to the first that begins with prefix, which
    // is the last of them; empty when none came in time.
    QList<QByteArray> linesUpTo(const QByteArray& prefix)
    {
        qsizetype found = -1;
        const bool settled = QTest::qWaitFor([&] {
            found = indexFrom(prefix);
            return found >= 0 || m_process.state() != QProcess::Running;
        }, kPatience);
        // A program that ended may still have lines to read.
        if (settled && found < 0)
            found = indexFrom(prefix);
        if (found < 0)
            return {};
        const QList<QByteArray> taken = m_lines.mid(m_next, found + 1 - m_next);
        m_next = found + 1;
        return taken;
    }
    QByteArray lineOf(const QByteArray& prefix)
    {
        const QList<QByteArray> lines = linesUpTo(prefix);
        return lines.isEmpty() ? QByteArray() : lines.last();
    }
    // Lines not taken yet that begin with prefix.
    int countFresh(const QByteArray& prefix)
    {
        read();
        int count = 0;
        for (qsizetype i = m_next; i < m_lines.size(); ++i)
            count += m_lines[i].startsWith(prefix);
        return count;
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            m_lines << m_pending.left(end);
            m_pending.remove(0, end + 1);
        }
    }
    qsizetype indexFrom(const QByteArray& prefix)
    {
        read();
        for (qsizetype i = m_next; i < m_lines.size(); ++i) {
            if (m_lines[i].startsWith(prefix))
                return i;
        }
        return -1;
    }

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

