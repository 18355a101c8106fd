/*
 * Builds the brush, a picture winning over the colour.
 */
#include "PatternColor.h"

QBrush PatternColor::brush() const
{
    if (hasPattern())
        return QBrush(m_pattern);
    // QBrush made from an invalid colour would still be solid.
    return m_color.isValid() ? QBrush(m_color) : QBrush();
}
