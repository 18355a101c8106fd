/*
 * Gathers an image's resources from two stores, the companion file and the property list, into one
 * ResourceFork. companion and flattened each read one store, and all layers the first over the
 * second; addToCompanion reads, merges and hands the result to writeCompanion. A missing companion
 * counts as an empty set, while one that can't be read or parsed is an error.
 */
#include "ImageResources.h"

#include "AppleDouble.h"
#include "AtomicFile.h"
#include "BoundedFile.h"
#include "Udif.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace ImageResources {

// error must not be null: a failed read assigns through it directly.
std::optional<ResourceFork> companion(const QString& image, QString* error)
{
    const QString path = AppleDouble::companionPath(image);
    // A fork and the AppleDouble header around it; anything larger is not ours.
    constexpr qint64 bound = ResourceFork::kMaxForkSize + 4096;
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    QString why;
    const std::optional<QByteArray> bytes = BoundedFile::read(path, bound, &why, &failure);
    if (!bytes) {
        // A link to nothing is someone's, not a missing companion: it is not written through.
        if (failure == BoundedFile::Failure::Missing && !QFileInfo(path).isSymLink())
            return ResourceFork();
        *error = failure == BoundedFile::Failure::Missing ? QStringLiteral("%1 is not a resource companion").arg(path)
                                                          : why;
        return std::nullopt;
    }
    const std::optional<QByteArray> fork = AppleDouble::resourceFork(*bytes, error);
    if (!fork)
        return std::nullopt;
    // An empty fork has no header or map to parse, so it becomes an empty set.
    if (fork->isEmpty())
        return ResourceFork();
    return ResourceFork::fromBytes(*fork, error);
}

bool writeCompanion(const QString& image, const ResourceFork& resources, QString* error)
{
    const std::optional<QByteArray> fork = resources.toBytes(error);
    return fork && AtomicFile::writeFile(AppleDouble::companionPath(image), AppleDouble::withResourceFork(*fork), error);
}

bool addToCompanion(const QString& image, const ResourceFork& resources, QString* error)
{
    std::optional<ResourceFork> existing = companion(image, error);
    // Going on with an empty set here would replace a companion that could not be read.
    if (!existing)
        return false;
    existing->merge(resources);
    return writeCompanion(image, *existing, error);
}

std::optional<ResourceFork> flattened(const Udif::Reader& reader, QString* error)
{
    QVariantMap map = reader.resourceFork();
    // The block tables describe this image's own data, so they are left out. map is a local copy,
    // and the reader keeps its entry.
    map.remove(QStringLiteral("blkx"));
    return ResourceFork::fromPropertyList(map, error);
}

std::optional<ResourceFork> all(const QString& image, QString* error)
{
    std::optional<ResourceFork> resources = ResourceFork();
    QFile file(image);
    if (!BoundedFile::open(file, std::numeric_limits<qint64>::max(), error))
        return std::nullopt;
    // A raw image has no property list, so only its companion contributes.
    if (Udif::looksLikeUdif(file)) {
        Udif::Reader reader;
        if (!reader.load(file, error))
            return std::nullopt;
        resources = flattened(reader, error);
        if (!resources)
            return std::nullopt;
    }
    const std::optional<ResourceFork> beside = companion(image, error);
    if (!beside)
        return std::nullopt;
    // The argument wins a clash; swapping the two would let the property list override the
    // companion.
    resources->merge(*beside);
    return resources;
}

} // namespace ImageResources
