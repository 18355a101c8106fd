#pragma once

#include <algorithm>
#include <cmath>

// Numbers read from documents, templates and settings: a value that is not finite takes the
// fallback, one outside the range that makes sense is clamped into it. No float-to-int conversion
// then sees NaN or a value outside the int's range.
namespace NumberRange {

inline float bounded(float value, float low, float high, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

inline double bounded(double value, double low, double high, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

// Rounded toward zero after the same checks.
inline int toInt(double value, int low, int high, int fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return int(std::clamp(value, double(low), double(high)));
}

} // namespace NumberRange
