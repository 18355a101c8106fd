#pragma once

#include "CarbonTypes.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>

// The volume dockling's arithmetic, kept apart from its windows so that it can be checked alone.
namespace VolumeMath {

// Full volume on the old hardware scale.
constexpr uint32_t kFullLevel = 256;
constexpr int32_t kWheelStepLevels = 36;

// The tile icon type for a level (its low 16 bits) or the muted state: 'vol0' for 0, 'vol1' to
// 'vol6' in steps of 51, 'mute' when muted; with a custom skin 'svl0' to 'svl6' and 'smte'.
// Levels above full count as full.
carbon::FourCC iconTypeFor(bool muted, uint32_t level, bool customSkin);

// The level after a wheel step of delta, held between 0 and full.
uint32_t levelAfterWheel(uint32_t level, int32_t delta);

// A control's value on the level scale: value / (max - min) x 256, truncated, held between 0 and
// full. None when the range is empty or reversed, so that nothing is announced for it.
std::optional<uint32_t> levelFromControl(int64_t value, int64_t min, int64_t max);

// Level <-> the output's volume (0 to 1, 1 the output's normal full level), the volume read as a
// control from 0 to the server's normal level (65536) and truncated like any other control.
uint32_t levelForVolume(double volume);
double volumeForLevel(uint32_t level);

// The 32-bit hardware value: the left level in the high 16 bits, the right in the low ones.
constexpr uint32_t hardwareValue(uint32_t level) { return ((level & 0xFFFF) << 16) | (level & 0xFFFF); }

// The top left corner that puts a popup of that size beside a Dock tile: centred on the mouse
// along the Dock and flush with the outer edge of the Dock's rectangle (orientation 1 top, 2
// bottom, 3 left, 4 right), all in global coordinates.
QPoint popupOrigin(int32_t orientation, const QRectF& dockRect, const QSize& popup, const QPoint& mouse);

} // namespace VolumeMath
