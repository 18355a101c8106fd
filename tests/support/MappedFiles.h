#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The files a running process has mapped (its executable, libraries, plug-ins, fonts), by full
// path, each once; empty when the process is gone.
inline QStringList mappedFiles(const QString& pid = QStringLiteral("self"))
{
    QStringList files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf(" /");
        if (slash > 0 && !files.contains(QString::fromUtf8(line.mid(slash + 1))))
            files << QString::fromUtf8(line.mid(slash + 1));
    }
    return files;
}

inline QStringList mappedFiles(qint64 pid)
{
    return mappedFiles(QString::number(pid));
}
