#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QMetaType>

// A colour that may be a tiled picture (a pattern) as well as a plain colour. The plain colour
// stays with a pattern: it is what is shown where a picture cannot be.
class PatternColor
{
public:
    PatternColor() = default;
    PatternColor(const QColor& color) : m_color(color) {}
    PatternColor(const QColor& color, const QImage& pattern) : m_color(color), m_pattern(pattern) {}

    QColor color() const { return m_color; }
    QImage pattern() const { return m_pattern; }
    bool hasPattern() const { return !m_pattern.isNull(); }
    bool isValid() const { return m_color.isValid() || hasPattern(); }
    // The picture tiled, else the colour; no brush for an invalid colour.
    QBrush brush() const;

    friend bool operator==(const PatternColor& a, const PatternColor& b)
    {
        return a.m_color == b.m_color && a.m_pattern == b.m_pattern;
    }

private:
    QColor m_color;
    QImage m_pattern;
};

Q_DECLARE_METATYPE(PatternColor)
