#pragma once

#include "AtomicFile.h"

#include <QIODevice>

// A write-only, sequential QIODevice over AtomicFile, for writers that stream into a device
// (images of any size). Nothing reaches the target until commit() succeeds; closing or
// destroying the device without commit() leaves the old file as it was.
class AtomicFileDevice : public QIODevice
{
public:
    explicit AtomicFileDevice(const QString& path, QObject* parent = nullptr);
    ~AtomicFileDevice() override;

    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    bool commit();
    void close() override;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    AtomicFile m_file;
};
