/*
 * Binds the matrix's drawing cell and the button template's target into one object, so that a
 * template can dress a cell the matrix draws. Each overriding setter passes its value to both
 * bases, which keeps their two states equal; a setter that served one alone would let them drift
 * apart. The using lines make an unqualified read such as image() resolve to ButtonCell.
 */
#pragma once

#include "ButtonMatrix.h"
#include "KLButtonCell.h"
#include "KavelItemData.h"

// A launcher button: a matrix cell that a button template can dress, and the item it shows.
// Every look a template sets goes to the drawing cell as well.
class KavelLauncherCell final : public ButtonCell, public KLButtonCell
{
public:
    using ButtonCell::font;
    using ButtonCell::image;
    using ButtonCell::imagePosition;
    using ButtonCell::isBordered;
    using ButtonCell::isTransparent;
    using ButtonCell::sound;
    using ButtonCell::title;
    using ButtonCell::bezelStyle;
    using ButtonCell::gradientType;

    // The item is shared, and the controller compares these pointers to find the cell of an item.
    // A cell that was never given one returns null, so test it before use.
    KavelItemDataPtr item() const { return m_item; }
    void setItem(const KavelItemDataPtr& item) { m_item = item; }

    void setFont(const std::optional<QFont>& font) override
    {
        KLButtonCell::setFont(font);
        ButtonCell::setFont(font);
    }
    void setSound(const ArchivedSound& sound) override
    {
        KLButtonCell::setSound(sound);
        ButtonCell::setSound(sound);
    }
    void setImage(const QImage& image) override
    {
        KLButtonCell::setImage(image);
        ButtonCell::setImage(image);
    }
    void setTransparent(bool transparent) override
    {
        KLButtonCell::setTransparent(transparent);
        ButtonCell::setTransparent(transparent);
    }
    void setGradientType(int gradient) override
    {
        KLButtonCell::setGradientType(gradient);
        ButtonCell::setGradientType(gradient);
    }
    void setBordered(bool bordered) override
    {
        KLButtonCell::setBordered(bordered);
        ButtonCell::setBordered(bordered);
    }
    void setTitle(const QString& title) override
    {
        KLButtonCell::setTitle(title);
        ButtonCell::setTitle(title);
        // A label cut short to fit shows whole in the tooltip.
        ButtonCell::setToolTip(title);
    }
    void setAlignment(int alignment) override
    {
        KLButtonCell::setAlignment(alignment);
        // The template's number is turned into a Qt alignment for the drawing cell, while the
        // template side keeps it as given.
        ButtonCell::setTitleAlignment(KLButtonCell::qtAlignment(alignment));
    }
    void setImagePosition(int position) override
    {
        KLButtonCell::setImagePosition(position);
        ButtonCell::setImagePosition(position);
    }
    void setBezelStyle(int bezel) override
    {
        KLButtonCell::setBezelStyle(bezel);
        ButtonCell::setBezelStyle(bezel);
    }

private:
    KavelItemDataPtr m_item;
};
