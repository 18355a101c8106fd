/*
 * Moves an unreadable settings file out of the way and tells the user through a replaceable
 * callback, or the log when none is set. setAside() builds a dated name, renames without
 * overwriting, adds a number while names are taken, and sends either outcome through report(). The
 * callback is one process-wide object without a lock.
 */
#include "DamagedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DamagedFiles {

namespace {

Reporter& reporter()
{
    static Reporter instance;
    return instance;
}

// Moves without ever replacing what is at the destination.
bool moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors lead on to the hard link; others, such as EEXIST for a taken name,
    // stay in errno for setAside() to judge.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

} // namespace

// An empty function brings back the log line.
void setReporter(Reporter newReporter)
{
    reporter() = std::move(newReporter);
}

void report(const QString& message)
{
    if (reporter())
        reporter()(message);
    else
        qWarning().noquote() << message;
}

QString setAside(const QString& path, const QString& reason)
{
    const QString stem = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString candidate = attempt == 1 ? stem : stem + QLatin1Char('-') + QString::number(attempt);
        if (moveNoReplace(from, QFile::encodeName(candidate))) {
            report(QObject::tr("The settings file \"%1\" could not be read (%2). It was kept as \"%3\" and the "
                               "defaults are used instead.")
                       .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(candidate)));
            return candidate;
        }
        // Another name helps only when this one was taken; a denied or read-only folder would
        // refuse the next one too.
        if (errno != EEXIST)
            break;
    }
    report(QObject::tr("The settings file \"%1\" could not be read (%2), and it could not be set aside (%3).")
               .arg(QDir::toNativeSeparators(path), reason, QString::fromLocal8Bit(std::strerror(errno))));
    return QString();
}

} // namespace DamagedFiles
