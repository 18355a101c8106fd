/*
 * Finds a sound file by name and describes how a sound is archived. named() looks in the main
 * bundle, then in the library's Sounds folder, and yields a null sound when neither gives one.
 * archiveValueClass() supplies the functions that the registry hands to archive writers and
 * readers.
 */
#include "ArchivedSound.h"

#include "BoundedFile.h"
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "Bundle.h"
#include "LibraryPaths.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Click sounds are short; anything larger is not a sound a dock should carry.
constexpr qint64 kMaxSoundFileSize = 16 * 1024 * 1024;

// Any failure gives a null sound, which lets named() go on to its next place.
ArchivedSound readSoundFile(const QString& path, const QString& name)
{
    QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxSoundFileSize)
        return {};
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxSoundFileSize);
    if (!bytes)
        return {};
    return ArchivedSound(name, *bytes);
}

} // namespace

ArchivedSound ArchivedSound::named(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // Splits at the last dot: "a.b.aiff" becomes "a.b" and "aiff".
    const QFileInfo parts(name);
    const QString inBundle = Bundle::mainBundle().pathForResource(parts.completeBaseName(), parts.suffix());
    if (!inBundle.isEmpty()) {
        ArchivedSound sound = readSoundFile(inBundle, name);
        if (!sound.isNull())
            return sound;
    }
    return readSoundFile(LibraryPaths::library() + QLatin1String("/Sounds/") + name, name);
}

ArchiveRegistry::ValueClass ArchivedSound::archiveValueClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("Sound");
    c.type = QMetaType::fromType<ArchivedSound>();
    // A sound with a name but no bytes is not nil.
    c.isNil = [](const QVariant& v) { return v.value<ArchivedSound>().isNull(); };
    c.encode = [](ArchiveWriter& writer, const QVariant& v) {
        const ArchivedSound sound = v.value<ArchivedSound>();
        writer.encodeString(sound.name());
        writer.encodeData(sound.data());
    };
    // Must read in the order encode writes, name before bytes, as the fields carry no labels.
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QString name = reader.decodeString();
        const QByteArray data = reader.decodeData();
        return QVariant::fromValue(ArchivedSound(name, data));
    };
    return c;
}
