#include "ModuleDrawing.h"

#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// What fontconfig itself answers for a name.
QString fcMatch(const QString& name)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), name});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// "Helvetica" is found as the family fontconfig substitutes for it (Nimbus Sans on Debian), at
// each size asked, as a module asks for one size after another, not refused for its other name.
TEST(ModuleDrawing, ANameIsFoundThroughFontconfigsSubstitutes)
{
    const QString substitute = fcMatch(QStringLiteral("Helvetica"));
    if (substitute.isEmpty() || substitute.startsWith(QLatin1String("DejaVu")))
        GTEST_SKIP() << "no metric twin of Helvetica is installed (fonts-urw-base35)";
    for (int size : {9, 36, 9}) {
        SCOPED_TRACE(size);
        const QFont font = ModuleDrawing::getFont(QStringLiteral("Helvetica"), size);
        // Qt adds the foundry when several make the family: "Nimbus Sans [urw]".
        EXPECT_EQ(QFontInfo(font).family().section(QStringLiteral(" ["), 0, 0), substitute);
        EXPECT_FALSE(font.bold());
        EXPECT_EQ(font.pixelSize(), size);
    }
    // The installed family itself, named in any case, is that family.
    for (const QString& name : {substitute, substitute.toLower(), substitute.toUpper()}) {
        SCOPED_TRACE(qPrintable(name));
        const QFont font = ModuleDrawing::getFont(name, 14);
        EXPECT_EQ(QFontInfo(font).family().section(QStringLiteral(" ["), 0, 0), substitute);
        EXPECT_FALSE(font.bold());
    }
}

// A family nobody has falls back to the bold system font, made to fit where Helvetica would:
// Wirewatch's widest scale label within its 32 points, and digits no wider than Helvetica's.
TEST(ModuleDrawing, TheFallbackFitsTheDrawingsSizes)
{
    for (int size : {9, 14, 36}) {
        SCOPED_TRACE(size);
        const QFont font = ModuleDrawing::getFont(QStringLiteral("No Such Family Anywhere"), size);
        EXPECT_TRUE(font.bold());
        EXPECT_LE(ModuleDrawing::textWidth(QStringLiteral("0123456789"), font), 0.556 * size * 10 + 0.5);
        EXPECT_GE(ModuleDrawing::textWidth(QStringLiteral("0123456789"), font), 0.556 * size * 10 * 0.7)
            << "not made needlessly small";
    }
    EXPECT_LE(ModuleDrawing::textWidth(QStringLiteral("100 MB"), ModuleDrawing::getFont(QStringLiteral("No Such Family Anywhere"), 9)),
              32.0);
}

} // namespace
