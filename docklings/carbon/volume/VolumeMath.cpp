/*
 * Turns volume levels into icon types, wheel steps into levels, control values and output volumes
 * into levels and back, and a Dock tile into a popup position. The functions share no state and
 * can be called in any order. levelForVolume goes through levelFromControl, so both truncate
 * alike.
 */
#include "VolumeMath.h"

#include <algorithm>
#include <cmath>

namespace VolumeMath {

carbon::FourCC iconTypeFor(bool muted, uint32_t level, bool customSkin)
{
    if (muted)
        return carbon::fourCC(customSkin ? "smte" : "mute");
    level = std::min<uint32_t>(level & 0xFFFF, kFullLevel);
    const carbon::FourCC first = carbon::fourCC(customSkin ? "svl1" : "vol1");
    // The last character is the code's low byte, so one less than 'vol1' is 'vol0'.
    if (level == 0)
        return first - 1;
    // Level 50 gives 'vol1', 51 gives 'vol2', and full, 256 / 51 = 5, gives 'vol6'.
    return first + level / 51;
}

uint32_t levelAfterWheel(uint32_t level, int32_t delta)
{
    // Worked out in 64 bits so that a large delta cannot overflow before the clamp; 250 and a
    // delta of 1 make 286, held at 256.
    const int64_t next = int64_t(level & 0xFFFF) + int64_t(delta) * kWheelStepLevels;
    return uint32_t(std::clamp<int64_t>(next, 0, kFullLevel));
}

std::optional<uint32_t> levelFromControl(int64_t value, int64_t min, int64_t max)
{
    // An empty range would divide by zero.
    if (max <= min)
        return std::nullopt;
    const double level = double(value) / (double(max) - double(min)) * 256.0;
    if (!std::isfinite(level))
        return std::nullopt;
    return uint32_t(std::clamp(std::trunc(level), 0.0, double(kFullLevel)));
}

uint32_t levelForVolume(double volume)
{
    if (!std::isfinite(volume))
        return 0;
    // The output's volume is a control from 0 to the server's normal level.
    constexpr int64_t normal = 0x10000;
    // A volume of 0.5 becomes 32768 of 65536, which is level 128.
    return levelFromControl(std::llround(std::clamp(volume, 0.0, 1.0) * normal), 0, normal).value_or(0);
}

double volumeForLevel(uint32_t level)
{
    return double(std::min<uint32_t>(level, kFullLevel)) / kFullLevel;
}

QPoint popupOrigin(int32_t orientation, const QRectF& dockRect, const QSize& popup, const QPoint& mouse)
{
    const int x = int(dockRect.x());
    const int y = int(dockRect.y());
    const int width = int(dockRect.width());
    const int height = int(dockRect.height());
    if (orientation == 1 || orientation == 2) {
        const int left = mouse.x() - popup.width() / 2;
        const int top = orientation == 1 ? y : y + height - popup.height();
        return {left, top};
    }
    const int top = mouse.y() - popup.height() / 2;
    const int left = orientation == 3 ? x : x + width - popup.width();
    return {left, top};
}

} // namespace VolumeMath
