#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Chooses a picture file (icons, background patterns) through the file panel, starting in a
// folder of the user's Library, and reads it. A file that is no picture, or one too large, is
// refused like a cancel. Main thread only.
namespace IconPicker {

// Pictures the icon picker offers: PNG, JPEG, TIFF, ICNS, BMP and GIF.
const QStringList& iconTypes();
// The largest side a chosen picture keeps; larger ones are scaled down.
inline constexpr int kMaxSide = 512;
// The most pixels a side of a file may have to be read at all.
inline constexpr int kMaxFileSide = 8192;
// The largest file read at all.
inline constexpr qint64 kMaxFileBytes = qint64(64) << 20;

struct Choice
{
    QString path;
    QImage image;
};

// Asks for one file of the types (iconTypes when none are given) starting in the folder.
std::optional<Choice> choose(QWidget* parent, const QString& title, const QString& startFolder,
                             const QStringList& types = {});

// Reads a picture file: null when it is none, when a side exceeds kMaxFileSide, or on any fault;
// scaled to at most kMaxSide a side, keeping its shape.
QImage readPicture(const QString& path);

} // namespace IconPicker
