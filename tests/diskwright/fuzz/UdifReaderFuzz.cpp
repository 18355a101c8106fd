// libFuzzer target for the UDIF reader as verify and attach meet it: any bytes are loaded,
// verified and expanded. Large media are not skipped: the expanded bytes are thrown away as they
// come, and one input may make at most a fixed budget of them.
#include "Udif.h"

#include <QBuffer>
#include <cstdint>

namespace {

constexpr qint64 kBudget = qint64(256) << 20;

// Takes every write and keeps nothing.
class Discard : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Udif::Reader reader;
    QString error;
    if (!reader.load(device, &error))
        return 0;
    qint64 spent = 0;
    qint64 lastDone = 0;
    reader.setProgress([&](qint64 done, qint64) {
        spent += std::max<qint64>(0, done - lastDone);
        lastDone = done;
        return spent <= kBudget;
    });
    reader.verify(&error);
    lastDone = 0;
    Discard out;
    out.open(QIODevice::WriteOnly);
    reader.expand(out, &error);
    return 0;
}
