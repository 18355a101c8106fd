// Starts as a program of the suite does, with or without the font loader, and prints what its
// main thread then gets from the fonts: the family of each font a window asks for and the width
// of a line of text in it. `--ends-at-once` ends while the loader's thread may still be at work.
#include "FontConfigurationLoader.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextStream>
#include <cstring>
#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    bool withLoader = false;
    bool endAtOnce = false;
    for (int i = 1; i < argc; ++i) {
        withLoader = withLoader || std::strcmp(argv[i], "--loader") == 0;
        endAtOnce = endAtOnce || std::strcmp(argv[i], "--ends-at-once") == 0;
    }
    std::optional<FontConfigurationLoader> fonts;
    if (withLoader)
        fonts.emplace();
    QApplication app(argc, argv);
    if (endAtOnce)
        return 0;
    if (fonts)
        fonts->wait();

    QTextStream out(stdout);
    for (const int pixels : {10, 13, 16}) {
        for (const bool bold : {false, true}) {
            QFont font = QApplication::font();
            font.setPixelSize(pixels);
            font.setBold(bold);
            out << pixels << (bold ? " bold " : " ") << QFontInfo(font).family() << ' '
                << QFontMetricsF(font).horizontalAdvance(QStringLiteral("0123456789 Batch Mode Sci \u2194 \u00e9\u03c0"))
                << '\n';
        }
    }
    return 0;
}
