#pragma once

#include <QImage>
#include <QString>

// The application's own pictures, found by name among the bundle's resources.
namespace KavelResources {

// The image of that name ("email", "question.tiff", "NoSkinImage.jpg"): the file of the name as
// given, else of the same base name as PNG; a null image when there is none or it is not a
// picture.
QImage image(const QString& name);

// Looks in this folder before the bundle's resources (for programs that run outside the bundle).
void setExtraResourceFolder(const QString& folder);

} // namespace KavelResources
