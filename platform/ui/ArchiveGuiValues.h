#pragma once

// The window-side value classes of the sequential archive: "Color" (QColor as red, green, blue
// and alpha floats; an invalid colour is nil), "Font" (QFont as family, point size, weight and
// italic) and "Image" (QImage as its RGBA pixels, see ArchiveGuiValues.cpp; PNG data of earlier
// files still reads; a null image is nil) and "PatternColor" (PatternColor with a picture: the
// colour as "Color", then the picture as "Image"). Registering twice is harmless.
namespace ArchiveGuiValues {

void registerClasses();

// The largest width and height an archived image may have.
inline constexpr int kMaxImageSide = 4096;

} // namespace ArchiveGuiValues
