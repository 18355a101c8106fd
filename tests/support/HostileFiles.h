#pragma once

// Paths that are not regular files, or are far larger than any reader accepts, for every reader
// of files from outside. Each hostile file carries the name the reader expects (an extension, an
// Info.plist), in its own folder.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostileFiles {

struct Case
{
    QString name;
    QString path;
};

// Makes, under folder, "<case>/<fileName>" for each case (fileName may hold folders): a link to /dev/zero, a named pipe, a
// sparse file of sparseSize bytes (4 GiB by default), a folder, and a link to each of those.
// /dev/zero itself comes first when fileName is empty or the reader does not look at names.
inline QList<Case> make(const QString& folder, const QString& fileName, qint64 sparseSize = (qint64(4) << 30) + 1,
                        bool withDevZeroItself = true)
{
    QList<Case> cases;
    if (withDevZeroItself)
        cases.append({QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")});
    const auto place = [&](const QString& name) {
        const QString file = folder + QLatin1Char('/') + name + QLatin1Char('/') + fileName;
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        return file;
    };
    QList<Case> targets;
    {
        const QString pipe = place(QStringLiteral("pipe"));
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0)
            targets.append({QStringLiteral("named pipe"), pipe});
    }
    {
        const QString sparse = place(QStringLiteral("sparse"));
        const int fd = ::open(QFile::encodeName(sparse).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0 && ::ftruncate(fd, off_t(sparseSize)) == 0)
            targets.append({QStringLiteral("sparse file past the bound"), sparse});
        if (fd >= 0)
            ::close(fd);
    }
    {
        const QString dir = place(QStringLiteral("folder"));
        QDir().mkpath(dir);
        targets.append({QStringLiteral("folder"), dir});
    }
    cases.append({QStringLiteral("link to /dev/zero"), place(QStringLiteral("link-zero"))});
    QFile::link(QStringLiteral("/dev/zero"), cases.last().path);
    for (const Case& target : std::as_const(targets)) {
        cases.append(target);
        const QString link = place(QStringLiteral("link-") + QString(target.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QFile::link(target.path, link);
        cases.append({QStringLiteral("link to ") + target.name, link});
    }
    return cases;
}

// The named pipes among cases (not the links to them): what a reader that blocks would hang on.
inline QStringList pipesOf(const QList<Case>& cases)
{
    QStringList pipes;
    for (const Case& c : cases) {
        if (c.name == QLatin1String("named pipe"))
            pipes << c.path;
    }
    return pipes;
}

} // namespace HostileFiles
