/*
 * Generates a sine tone as interleaved 16-bit samples and wraps such samples in AIFF or WAV bytes,
 * all in memory. Both writers build the chunk contents first, because each length field precedes
 * the bytes it counts. AIFF numbers go out big-endian and WAV numbers little-endian, through the
 * two append helpers.
 */
#include "TestSounds.h"

#include <cmath>

namespace {

void appendBig(QByteArray& bytes, quint32 value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

void appendLittle(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

namespace TestSounds {

QList<qint16> tone(int rate, int channels, double seconds)
{
    QList<qint16> samples;
    // The fraction is cut off, so 0.00015 s at 44100 Hz gives 6 frames, not 6.6.
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples << qint16(12000 * std::sin(2 * M_PI * 660.0 * i / rate));
    return samples;
}

QByteArray aiff(int rate, int channels, const QList<qint16>& samples)
{
    QByteArray comm;
    appendBig(comm, quint32(channels), 2);
    // The header counts frames, not single samples, so channels must not be zero.
    appendBig(comm, quint32(samples.size() / channels), 4);
    appendBig(comm, 16, 2);
    // The rate as an 80-bit extended float.
    int exponent = 0;
    // Finds the position of the highest set bit: 44100 gives 15, stored with the bias as 16398.
    // The mantissa is then shifted so that this bit lands in bit 63, since the format stores the
    // leading one explicitly.
    while ((quint64(rate) >> (exponent + 1)) != 0)
        ++exponent;
    appendBig(comm, quint32(16383 + exponent), 2);
    const quint64 mantissa = quint64(rate) << (63 - exponent);
    appendBig(comm, quint32(mantissa >> 32), 4);
    appendBig(comm, quint32(mantissa), 4);

    QByteArray ssnd;
    appendBig(ssnd, 0, 4);
    appendBig(ssnd, 0, 4);
    for (qint16 sample : samples)
        appendBig(ssnd, quint16(sample), 2);

    QByteArray body = "AIFF";
    body += "COMM";
    appendBig(body, quint32(comm.size()), 4);
    body += comm;
    body += "SSND";
    appendBig(body, quint32(ssnd.size()), 4);
    body += ssnd;
    QByteArray file = "FORM";
    appendBig(file, quint32(body.size()), 4);
    return file + body;
}

QByteArray wav(int rate, int channels, const QList<qint16>& samples)
{
    QByteArray fmt;
    appendLittle(fmt, 1, 2);
    appendLittle(fmt, quint32(channels), 2);
    appendLittle(fmt, quint32(rate), 4);
    appendLittle(fmt, quint32(rate * channels * 2), 4);
    appendLittle(fmt, quint32(channels * 2), 2);
    appendLittle(fmt, 16, 2);
    QByteArray data;
    for (qint16 sample : samples)
        appendLittle(data, quint16(sample), 2);
    QByteArray body = "WAVEfmt ";
    appendLittle(body, quint32(fmt.size()), 4);
    body += fmt + "data";
    appendLittle(body, quint32(data.size()), 4);
    body += data;
    QByteArray file = "RIFF";
    // The size leaves out the eight bytes of the RIFF tag and this field.
    appendLittle(file, quint32(body.size()), 4);
    return file + body;
}

} // namespace TestSounds
