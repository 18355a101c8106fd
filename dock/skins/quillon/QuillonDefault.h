#pragma once

#include "KLButtonTemplate.h"

// The quotation skin's own button look: the built-in "Text" look with the skin's sound and the
// "Techno" font (the tooltip font when that is missing). Public, so every skin may use it.
class QuillonDefault : public KLButtonTemplate
{
public:
    static inline const QString kName = QStringLiteral("QuillonDefault");

    // The sound is the skin bundle's "Synco.aiff", passed in by the skin (null when missing).
    explicit QuillonDefault(const ArchivedSound& sound);

    // "Techno" of that size when installed, else the tooltip font of that size.
    static QFont technoFont(int pointSize = 10);
};
