#pragma once

#include "ResourceFork.h"

#include <optional>

namespace Udif {
class Reader;
}

// Where an image's resources live on Linux: inside a UDIF image's property list (flattened), or
// in the AppleDouble companion "._<name>" beside the image (unflattened, and always for raw images).
namespace ImageResources {

// The companion's resources; none when the image has no companion.
std::optional<ResourceFork> companion(const QString& image, QString* error);
// Writes the companion through the atomic-write helper.
bool writeCompanion(const QString& image, const ResourceFork& resources, QString* error);
// Adds resources to the companion, over any of the same type and number.
bool addToCompanion(const QString& image, const ResourceFork& resources, QString* error);
// The resources a UDIF image's property list carries besides its block tables.
std::optional<ResourceFork> flattened(const Udif::Reader& reader, QString* error);
// Both together, the companion's over the property list's.
std::optional<ResourceFork> all(const QString& image, QString* error);

} // namespace ImageResources
