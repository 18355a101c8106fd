/*
 * Paints the whole widget by itself: black first, then the picture scaled to fit, then the note on
 * a rounded box. The setters just store their value and ask for a repaint, so paintEvent works
 * from the latest picture and note.
 */
#include "SlideView.h"

#include <QPainter>

SlideView::SlideView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SlideView::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void SlideView::setNote(const QString& note)
{
    m_note = note;
    update();
}

QRect SlideView::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    // Small pictures are enlarged too: 400x300 in a 1920x1080 view becomes 1440x1080, placed at x
    // = 240, y = 0.
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void SlideView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(), m_picture);
    }
    if (!m_note.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        painter.setFont(font);
        const QRect box = rect().adjusted(40, 0, -40, 0);
        const QRect text = painter.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, m_note).adjusted(-16, -10, 16, 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40, 220));
        painter.drawRoundedRect(text, 8, 8);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_note);
    }
}
