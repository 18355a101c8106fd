#pragma once

// Finds, in C++ source read as text, the calls that open a file by its path without the bounded
// reader: QFile opened for reading, pictures made or loaded from a path (QImage, QPixmap, QIcon,
// QImageReader), a media source set, std::ifstream. Comments are not looked at, nor calls whose
// path is one of the program's own resources (":/…", "qrc:…").
#include <QList>
#include <QString>

namespace OutsideReads {

struct Hit
{
    int line = 0;         // 1-based
    QString what;         // the kind of call: "QFile::open", "QImage(path)", …
    QString lineText;     // the source line the call starts on, trimmed
};

// The calls found in one file's text; companion is the text of its header (names declared there,
// such as members, tell an image from a device), or empty.
QList<Hit> scan(const QString& text, const QString& companion = QString());

} // namespace OutsideReads
