/*
 * Checks that icons drawn while an IconThemeIndexLoader holds a theme's index are the ones drawn
 * without it, also when the index changes on disk or does not exist. The tests build a small
 * hicolor theme in a temporary folder, start a loader on it, wait until it has read, and then
 * compare pixels drawn by the application's style. Qt keeps the theme's search paths and name for
 * the whole process, so the fixture saves them before each test and restores them afterwards.
 */
#include "IconThemeIndexLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The two indexes differ only in listing 16x16/actions. The cancel picture is on disk either way,
// so the index alone decides whether the theme offers it.
const QByteArray kIndexWithoutActions = "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n\n"
                                        "[16x16/apps]\nSize=16\nContext=Applications\nType=Threshold\n";
const QByteArray kIndexWithActions = "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,16x16/actions\n\n"
                                     "[16x16/apps]\nSize=16\nContext=Applications\nType=Threshold\n\n"
                                     "[16x16/actions]\nSize=16\nContext=Actions\nType=Threshold\n";

// A hicolor theme of its own in a temporary folder, with a cancel icon of one colour.
class IconThemeIndexLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPaths = QIcon::themeSearchPaths();
        savedName = QIcon::themeName();
        ASSERT_TRUE(QDir().mkpath(folder.filePath("hicolor/16x16/actions")));
        QImage cancel(16, 16, QImage::Format_ARGB32);
        // This colour is the marker: the tests look for it at pixel (8, 8) to tell the theme's
        // icon from any other.
        cancel.fill(QColor(200, 30, 40));
        ASSERT_TRUE(cancel.save(folder.filePath("hicolor/16x16/actions/dialog-cancel.png")));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedName);
    }

    void writeIndex(const QByteArray& bytes)
    {
        QFile index(folder.filePath("hicolor/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(index.write(bytes), bytes.size());
    }

    // The dialog buttons' icons as the style draws them, with the theme looked up afresh.
    QList<QImage> drawnIcons()
    {
        QIcon::setThemeSearchPaths({folder.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QList<QImage> drawn;
        // The theme has no picture for the open button, so the second image covers a lookup the
        // theme cannot answer.
        for (QStyle::StandardPixmap which : {QStyle::SP_DialogCancelButton, QStyle::SP_DialogOpenButton})
            drawn.append(QApplication::style()->standardIcon(which).pixmap(16, 16).toImage());
        // Another search path drops what Qt kept of the theme.
        QIcon::setThemeSearchPaths({});
        return drawn;
    }

    QTemporaryDir folder;
    QStringList savedPaths;
    QString savedName;
};

} // namespace

TEST_F(IconThemeIndexLoaderTest, IconsLookedUpWhileTheIndexIsHeldAreThoseLookedUpWithout)
{
    for (const QByteArray& index : {kIndexWithActions, kIndexWithoutActions}) {
        SCOPED_TRACE(index.contains("actions") ? "theme has the icon" : "theme lacks the icon");
        writeIndex(index);
        // Drawn before the loader exists, as the measure for the second drawing.
        const QList<QImage> alone = drawnIcons();
        IconThemeIndexLoader loader({folder.path()});
        loader.waitUntilRead();
        const QList<QImage> held = drawnIcons();
        loader.release();
        ASSERT_EQ(alone.size(), 2);
        EXPECT_EQ(held, alone);
        // The cancel icon is the theme's exactly when the index lists its folder.
        EXPECT_EQ(held.first().pixelColor(8, 8) == QColor(200, 30, 40), index == kIndexWithActions);
    }
}

TEST_F(IconThemeIndexLoaderTest, AnIndexChangedOnDiskAfterItWasReadIsReadAgain)
{
    writeIndex(kIndexWithoutActions);
    IconThemeIndexLoader loader({folder.path()});
    loader.waitUntilRead();
    // The loader has already read the index without the actions folder, so the marker colour can
    // appear only if the new bytes on disk are used.
    writeIndex(kIndexWithActions);
    EXPECT_EQ(drawnIcons().first().pixelColor(8, 8), QColor(200, 30, 40));
}

TEST_F(IconThemeIndexLoaderTest, FoldersWithoutAnIndexLeaveNothingToWaitFor)
{
    // One folder does not exist and the other holds the picture but no index.theme. The wait must
    // still return, and the unlisted picture must not be drawn.
    IconThemeIndexLoader none({folder.filePath("missing"), folder.path()});
    none.waitUntilRead();
    none.release();
    EXPECT_NE(drawnIcons().first().pixelColor(8, 8), QColor(200, 30, 40));
}
