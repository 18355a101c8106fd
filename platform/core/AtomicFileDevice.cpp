/*
 * Adapts AtomicFile to QIODevice: open() starts the temporary, each write passes straight through
 * to it, and then commit() puts it in place or close() throws it away.
 */
#include "AtomicFileDevice.h"

AtomicFileDevice::AtomicFileDevice(const QString& path, QObject* parent)
    : QIODevice(parent)
    , m_file(path)
{
}

AtomicFileDevice::~AtomicFileDevice() = default;

bool AtomicFileDevice::open(OpenMode mode)
{
    if ((mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("an atomic file is opened for writing only"));
        return false;
    }
    if (!m_file.open()) {
        setErrorString(m_file.errorString());
        return false;
    }
    // The base opens only after AtomicFile did, so a refused target leaves isOpen() false and
    // commit() turns away.
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFileDevice::writeData(const char* data, qint64 size)
{
    if (!m_file.write(data, size)) {
        setErrorString(m_file.errorString());
        return -1;
    }
    return size;
}

bool AtomicFileDevice::commit()
{
    if (!isOpen()) {
        setErrorString(QStringLiteral("not open"));
        return false;
    }
    const bool ok = m_file.commit();
    if (!ok)
        setErrorString(m_file.errorString());
    // Closes the base alone: AtomicFile has by now committed, or discarded its temporary on
    // failure.
    QIODevice::close();
    return ok;
}

void AtomicFileDevice::close()
{
    m_file.discard();
    QIODevice::close();
}
