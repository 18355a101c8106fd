/*
 * Helpers that change the process around a test: a new HOME, a numeric locale with a decimal
 * comma, and a small tmpfs that can be filled up. Environment and locale changes stay in force
 * after the call, so later tests in the same process see them. Temporary folders sit in static
 * storage and go when the process exits normally.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <clocale>
#include <cstring>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace TestEnvironment {

QString freshHome()
{
    // Kept for the life of the process: a test's files stay readable until it ends.
    static std::vector<std::unique_ptr<QTemporaryDir>> homes;
    homes.push_back(std::make_unique<QTemporaryDir>());
    const QString path = homes.back()->path();
    qputenv("HOME", path.toLocal8Bit());
    return path;
}

static bool tryCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        // The locale's name is not enough: the decimal point actually in force must be a comma.
        if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
            return true;
    }
    // Undoes a locale that loaded but had no comma.
    std::setlocale(LC_NUMERIC, "C");
    return false;
}

bool useCommaDecimalLocale()
{
    if (tryCommaLocale())
        return true;
    static QTemporaryDir localeDir;
    static bool compiled = false;
    // One attempt per process, even if localedef fails; the retry below then simply returns false.
    if (!compiled) {
        compiled = true;
        // localedef comes with libc; the locale sources with Debian's "locales" package.
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                           localeDir.filePath(QStringLiteral("de_DE.UTF-8"))});
        qputenv("LOCPATH", localeDir.path().toLocal8Bit());
    }
    return tryCommaLocale();
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened and an empty file both give an empty array.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace TestEnvironment

#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestEnvironment {

SmallFileSystem::SmallFileSystem(int kilobytes)
{
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    m_path = folders.back()->path();
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    // Mounting needs privileges. When it fails, m_path is still a usable folder, but one without
    // the size limit.
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill()
{
    // Needs a mount that worked: in a plain folder this would write until the disk beneath is
    // full.
    const QByteArray filler = QFile::encodeName(m_path + "/filler");
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            // Only ENOSPC counts as full; another write error ends the loop with false.
            full = errno == ENOSPC;
            break;
        }
    }
    // A refused block can leave less than 4096 bytes free, so single bytes use up the rest.
    for (;;) {
        if (::write(fd, block.constData(), 1) < 0)
            break;
    }
    ::close(fd);
    return full;
}

} // namespace TestEnvironment
