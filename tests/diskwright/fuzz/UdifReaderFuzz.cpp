// libFuzzer target for the UDIF reader as verify and attach meet it: any bytes are loaded,
// verified and expanded into memory.
#include "Udif.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Udif::Reader reader;
    QString error;
    if (!reader.load(device, &error) || reader.mediaSize() > (64 << 20))
        return 0;
    reader.verify(&error);
    QByteArray expanded;
    QBuffer out(&expanded);
    out.open(QIODevice::ReadWrite);
    reader.expand(out, &error);
    return 0;
}
