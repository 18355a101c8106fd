/*
 * Draws a framed colour swatch and, on a click, asks the current chooser for a new colour. The
 * chooser is a borrowed pointer that falls back to the built-in dialog, which the well owns. Only
 * a choice made through chooseColor emits changed; the setters just store and repaint.
 */
#include "ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionFrame>

std::optional<QColor> DialogColorChooser::choose(QWidget* parent, const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent, QString(), QColorDialog::ShowAlphaChannel);
    // QColorDialog reports a cancel as an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

ColorWell::ColorWell(QWidget* parent)
    : QAbstractButton(parent)
    , m_dialogChooser(std::make_unique<DialogColorChooser>())
    , m_chooser(m_dialogChooser.get())
{
    // The well is reached with the Tab key; a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::chooseColor);
}

ColorWell::~ColorWell() = default;

void ColorWell::setColor(const QColor& color)
{
    // With a pattern showing, even an equal colour has to go on, since the pattern must be
    // cleared.
    if (color == m_color && m_pattern.isNull())
        return;
    m_color = color;
    m_pattern = QImage();
    update();
}

void ColorWell::setPattern(const QImage& pattern)
{
    m_pattern = pattern;
    update();
}

void ColorWell::setChooser(ColorChooser* chooser)
{
    m_chooser = chooser ? chooser : m_dialogChooser.get();
}

void ColorWell::chooseColor()
{
    const std::optional<QColor> chosen = m_chooser->choose(window(), m_color);
    if (!chosen)
        return;
    setColor(*chosen);
    emit changed(m_color);
}

QSize ColorWell::sizeHint() const
{
    return {44, 24};
}

QSize ColorWell::minimumSizeHint() const
{
    return {16, 12};
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    frame.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);

    // At the hinted size of 44 by 24 the swatch is 36 by 16, starting at (4, 4).
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    if (m_color.alpha() < 255) {
        // A checkerboard under a translucent colour shows how much of the background comes through.
        const int cell = 4;
        for (int y = swatch.top(); y <= swatch.bottom(); y += cell)
            for (int x = swatch.left(); x <= swatch.right(); x += cell) {
                // Counting cells from the swatch's corner keeps the first one white: at (8, 4) the
                // sum is 1 + 0, so that cell is grey. The intersection trims cells that would run
                // over the right or bottom edge.
                const bool dark = ((x - swatch.left()) / cell + (y - swatch.top()) / cell) % 2;
                painter.fillRect(QRect(x, y, cell, cell).intersected(swatch), dark ? Qt::lightGray : Qt::white);
            }
    }
    if (m_pattern.isNull())
        painter.fillRect(swatch, m_color);
    else
        painter.fillRect(swatch, QBrush(m_pattern));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Dark));
    // A one-pixel outline covers one pixel more than its rectangle each way, so 35 by 15 outlines
    // a 36 by 16 swatch exactly.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
