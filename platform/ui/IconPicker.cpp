/*
 * Turns a user's choice into a bounded image: the panel gives a path, its type is checked, and
 * readPicture applies the limits from cheapest to dearest. File size comes first, then the side
 * lengths the header tells, then those of the decoded image. Each refusal ends as a null image,
 * which choose returns as nothing.
 */
#include "IconPicker.h"

#include "BoundedFile.h"
#include "FilePanel.h"

#include <QFile>
#include <QImageReader>

namespace IconPicker {

const QStringList& iconTypes()
{
    static const QStringList types = {QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("icns"),
                                      QStringLiteral("bmp"),  QStringLiteral("gif")};
    return types;
}

QImage readPicture(const QString& path)
{
    // The user's choice: a pipe or a giant is refused before anything waits on it.
    QFile file(path);
    if (!BoundedFile::open(file, kMaxFileBytes))
        return {};
    QImageReader reader(&file);
    // Applies the orientation stored in the file, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxFileSide || size.height() > kMaxFileSide))
        return {};
    // Formats that tell no size before reading are bounded by Qt's allocation limit.
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Checked again for formats that told no size before decoding.
    if (image.width() > kMaxFileSide || image.height() > kMaxFileSide)
        return {};
    // Only ever shrinks: 2048 by 1024 becomes 512 by 256, while 64 by 64 stays as it is.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<Choice> choose(QWidget* parent, const QString& title, const QString& startFolder,
                             const QStringList& types)
{
    const QStringList wanted = types.isEmpty() ? iconTypes() : types;
    const std::optional<QString> path = FilePanel::shared().chooseFile(parent, title, startFolder, wanted);
    // Whatever panel is installed, its answer is held to the wanted types here.
    if (!path || !FilePanel::hasType(*path, wanted))
        return std::nullopt;
    QImage image = readPicture(*path);
    if (image.isNull())
        return std::nullopt;
    return Choice{*path, image};
}

} // namespace IconPicker
