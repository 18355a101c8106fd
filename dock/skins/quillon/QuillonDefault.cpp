/*
 * Sets up a button template with fixed look settings, the caller's sound and a font chosen by
 * technoFont().
 */
#include "QuillonDefault.h"

#include "KLButtonCell.h"

#include <QFontDatabase>
#include <QToolTip>

QuillonDefault::QuillonDefault(const ArchivedSound& sound)
{
    setButtonSize({120, 26});
    setImageSize({16, 16});
    setTemplateName(kName);
    setGradient(KLButtonCell::GradientConcaveWeak);
    setBezel(KLButtonCell::BezelRegularSquare);
    setImagePosition(KLButtonCell::ImageLeft);
    setBordered(true);
    setTextAlignment(KLButtonCell::AlignLeft);
    setPublic(true);
    setSound(sound);
    setFont(technoFont(10));
}

QFont QuillonDefault::technoFont(int pointSize)
{
    // QFont accepts a missing family and quietly substitutes another, so the family is looked up
    // before it is used.
    if (QFontDatabase::hasFamily(QStringLiteral("Techno")))
        return QFont(QStringLiteral("Techno"), pointSize);
    QFont font = QToolTip::font();
    font.setPointSize(pointSize);
    return font;
}
