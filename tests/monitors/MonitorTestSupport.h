#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace MonitorTest {

// Writes a file below root, making its folders.
void writeFile(const QString& root, const QString& relativePath, const QByteArray& contents);
// The largest difference of one channel between two images of the same size (premultiplied
// ARGB); -1 when the sizes differ. where receives the first pixel that differs the most.
int maxChannelDifference(const QImage& actual, const QImage& expected, QPoint* where = nullptr);
// A module bundle folder made by linking a built bundle under another name.
void linkBundle(const QString& bundle, const QString& folder, const QString& name);

} // namespace MonitorTest
