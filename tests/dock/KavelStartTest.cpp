#include "PictureProbe.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ProbeRun probe(const PrivateDisplay& display, const QProcessEnvironment& environment, bool warmUp)
{
    QStringList arguments{KAVEL_PLUGINS, KAVEL_RESOURCES};
    if (warmUp)
        arguments.append("--warm-up");
    return runPictureProbe(display, environment, QStringLiteral(KAVEL_CHOOSER_PROBE), arguments, false);
}

} // namespace

// KavelDock's start looks the Cancel icon up in the icon theme and reads the first skin's picture
// on other threads; Qt keeps the theme it built. The chooser the main thread then makes is, pixel
// for pixel, the one made without them: with the system's icon theme, with none, and with one
// that has the icon, at 1x and 2x.
TEST(KavelStart, TheWarmedUpChooserIsTheOneMadeAtOnce)
{
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    // The test's own theme has a cancel icon at two sizes, so the chooser's Cancel button shows its icon.
    const IconThemeChoices themes({{"16x16/actions/dialog-cancel.png", 16, Qt::darkMagenta},
                                   {"32x32/actions/dialog-cancel.png", 32, Qt::magenta}});

    struct Case
    {
        const char* name;
        QString dataFolders;
        const char* scale;
    };
    const Case cases[] = {
        {"system theme, 1x", themes.system, "1"},
        {"system theme, 2x", themes.system, "2"},
        {"no theme, 1x", themes.none, "1"},
        {"theme with the icon, 1x", themes.made, "1"},
        {"theme with the icon, 2x", themes.made, "2"},
    };
    QImage fromMadeTheme, fromNoTheme;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_DATA_DIRS", c.dataFolders);
        environment.insert("QT_SCALE_FACTOR", c.scale);
        const ProbeRun eager = probe(display, environment, false);
        const ProbeRun warm = probe(display, environment, true);
        ASSERT_EQ(eager.exitCode, 0) << eager.output.toStdString();
        ASSERT_EQ(warm.exitCode, 0) << warm.output.toStdString();
        EXPECT_TRUE(eager.output.contains("icons 1\n")) << "dialog buttons carry icons on this display";
        EXPECT_TRUE(eager.output.contains("cancel icon some")) << eager.output.toStdString();
        EXPECT_TRUE(eager.output.contains(QStringLiteral("scale %1\n").arg(c.scale))) << eager.output.toStdString();
        EXPECT_EQ(warm.output, eager.output);
        ASSERT_FALSE(eager.picture.isNull());
        EXPECT_EQ(warm.picture, eager.picture);
        if (c.dataFolders == themes.made && QByteArray(c.scale) == "1")
            fromMadeTheme = eager.picture;
        if (c.dataFolders == themes.none)
            fromNoTheme = eager.picture;
    }
    EXPECT_NE(fromMadeTheme, fromNoTheme) << "the made theme's icon is the one shown";
}
