#pragma once

#include "ArchivedSound.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <Qt>

#include <optional>

// The look of one item button as a button template dresses it: title, font, click sound, icon
// and the cell's drawing numbers. A matrix that draws buttons keeps one cell per button (or
// derives its own cell from this one, overriding the setters to redraw).
//
// The numbers keep the old platform's numbering, which templates and their files store:
//   gradient        0 none, 1 concave weak, 2 concave strong, 3 convex weak, 4 convex strong
//   bezel           1 rounded, 2 regular square, 3 thick square, 4 thicker square
//   image position  0 no image, 1 image only, 2 image left of the title, 3 right, 4 below,
//                   5 above, 6 overlaps
//   alignment       0 left, 1 right, 2 centred, 3 justified, 4 natural
//   button type     7 momentary push-in
class KLButtonCell
{
public:
    enum Gradient { GradientNone = 0, GradientConcaveWeak = 1, GradientConcaveStrong = 2, GradientConvexWeak = 3,
                    GradientConvexStrong = 4 };
    enum Bezel { BezelRounded = 1, BezelRegularSquare = 2, BezelThickSquare = 3, BezelThickerSquare = 4 };
    enum ImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4, ImageAbove = 5,
                         ImageOverlaps = 6 };
    enum TextAlignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignJustified = 3, AlignNatural = 4 };
    enum ButtonType { MomentaryPushIn = 7 };

    virtual ~KLButtonCell() = default;

    // Nothing: the cell has no font of its own.
    virtual void setFont(const std::optional<QFont>& font) { m_font = font; }
    // A null sound: the button clicks silently.
    virtual void setSound(const ArchivedSound& sound) { m_sound = sound; }
    virtual void setImage(const QImage& image) { m_image = image; }
    virtual void setTransparent(bool transparent) { m_transparent = transparent; }
    virtual void setGradientType(int gradient) { m_gradient = gradient; }
    virtual void setBordered(bool bordered) { m_bordered = bordered; }
    virtual void setButtonType(int type) { m_buttonType = type; }
    virtual void setTitle(const QString& title) { m_title = title; }
    virtual void setAlignment(int alignment) { m_alignment = alignment; }
    virtual void setImagePosition(int position) { m_imagePosition = position; }
    virtual void setBezelStyle(int bezel) { m_bezel = bezel; }

    std::optional<QFont> font() const { return m_font; }
    ArchivedSound sound() const { return m_sound; }
    QImage image() const { return m_image; }
    bool isTransparent() const { return m_transparent; }
    int gradientType() const { return m_gradient; }
    bool isBordered() const { return m_bordered; }
    int buttonType() const { return m_buttonType; }
    QString title() const { return m_title; }
    int alignment() const { return m_alignment; }
    int imagePosition() const { return m_imagePosition; }
    int bezelStyle() const { return m_bezel; }

    // The title's alignment in Qt's terms (natural and justified follow the layout direction).
    static Qt::Alignment qtAlignment(int alignment)
    {
        switch (alignment) {
        case AlignLeft: return Qt::AlignLeft;
        case AlignRight: return Qt::AlignRight;
        case AlignCenter: return Qt::AlignHCenter;
        case AlignJustified: return Qt::AlignJustify;
        default: return Qt::AlignLeading;
        }
    }

private:
    std::optional<QFont> m_font;
    ArchivedSound m_sound;
    QImage m_image;
    bool m_transparent = true;
    int m_gradient = GradientNone;
    bool m_bordered = false;
    int m_buttonType = 0;
    QString m_title;
    int m_alignment = AlignNatural;
    int m_imagePosition = NoImage;
    int m_bezel = BezelRounded;
};
