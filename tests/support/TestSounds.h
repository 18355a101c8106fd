#pragma once

#include <QByteArray>
#include <QList>

// Sound files written here byte by byte, independent of the decoder under test.
namespace TestSounds {

// 16-bit samples of a 660 Hz tone, interleaved over the channels.
QList<qint16> tone(int rate, int channels, double seconds);
QByteArray aiff(int rate, int channels, const QList<qint16>& samples);
QByteArray wav(int rate, int channels, const QList<qint16>& samples);

} // namespace TestSounds
