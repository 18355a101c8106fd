#pragma once

#include "MPUInfo.h"
#include "MonitorVariant.h"

#include <QImage>

// The tray icon's picture, drawn for the tray's size. A module's image is made for a 128-point
// tile, one band per processor; squeezed into a tray slot it says nothing. So:
// - the load host shows the module's image scaled when it is about square (one band), and
//   otherwise one bar per processor of its busy share (processors grouped and averaged when
//   there are more than fit at 2 pixels a bar), green to red by load;
// - the temperature host shows the temperature in whole degrees ("–" without a sensor) on a
//   colour from blue (30 °C and below) to red (90 °C and above).
namespace TrayPicture {

QImage draw(const QImage& moduleImage, const MPUInfoCluster& cluster, MonitorVariant::Sample sample, int side);

// The busy share (user, kernel and nice) of each processor; 0 before a load sample.
QList<double> busyShares(const MPUInfoCluster& cluster);

} // namespace TrayPicture
