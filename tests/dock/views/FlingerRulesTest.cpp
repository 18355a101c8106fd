/*
 * Checks table by table how the launcher rules turn sizes, addresses and paths into counts, labels
 * and types. The layout and label tests pass plain values and compare results. The file tests
 * first build a fresh home folder with real folders, files and links, because those rules look at
 * the disk as well as at the name.
 */
#include "KavelLauncherRules.h"

#include "TestEnvironment.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FlingerLayoutRule, CountsButtonsAndTheAdjustmentThatFitsThem)
{
    struct Case
    {
        const char* what;
        float available;
        float button;
        float spacing;
        int count;
        // Space left over once the buttons stand: available - (count * pitch - spacing), pitch
        // being button + spacing cut to a whole number. 255 - (3 * 85 - 5) = 5; for 330, a fourth
        // column gives 330 - 335 = -5.
        float adjustment;
    };
    const Case cases[] = {
        {"W = 255: three columns, 5 to spare", 255, 80, 5, 3, 5},
        {"W = 330: a fourth column if the view gives up 5", 330, 80, 5, 4, -5},
        {"remainder equal to shortfall: the smaller count", 296, 81, 5, 3, 43},
        {"X at half a pitch: no column", 37.5f, 80, 5, 0, 42},
        {"X just over half a pitch: one column", 38, 80, 5, 1, -42},
        {"a view narrower than nothing", -20, 80, 5, 0, -15},
        {"a pitch with a fraction is truncated", 170, 80.7f, 5, 2, 5},
        {"a template without size fits nothing", 300, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so a call that leaves the output unwritten fails here.
        float adjustment = 99;
        EXPECT_EQ(KavelLauncherRules::fittingCount(c.available, c.spacing, c.button, c.spacing, &adjustment), c.count);
        EXPECT_FLOAT_EQ(adjustment, c.adjustment);
    }
}

TEST(FlingerWebLinkLabel, SkipsALeadingWwwAndTheLastExtension)
{
    struct Case
    {
        QString display;
        QString label;
    };
    const Case cases[] = {
        {"www.apple.com", "apple"},
        {"WWW.Apple.com", "Apple"},
        {"wWw.example.org/docs/page.html", "example.org/docs/page"},
        {"apple.com", "apple"},
        {"localhost", "localhost"},
        {"www.", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        EXPECT_EQ(KavelLauncherRules::webLinkLabel(c.display), c.label);
    }
}

TEST(FlingerFileButton, TypesAPathByWhatIsThere)
{
    const QString home = TestEnvironment::freshHome();
    QDir root(home);
    for (const char* folder : {"Project 1.2", "Notes.rtfd", "Reader.app", "Photos", "Backup.2003 01"})
        ASSERT_TRUE(root.mkdir(folder));
    QFile text(home + "/letter.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dear");
    text.close();
    ASSERT_TRUE(QFile::copy("/bin/true", home + "/tool"));
    QFile::setPermissions(home + "/tool", QFile::permissions(home + "/tool") | QFile::ExeUser);

    struct Case
    {
        QString name;
        QString type;
        QString label;
    };
    // The disk decides together with the name: Notes.rtfd and Reader.app are folders here, yet
    // count as a file and an application. A label loses what follows its last dot even for
    // folders, so "Project 1.2" becomes "Project 1".
    const Case cases[] = {
        {"Project 1.2", "Folder", "Project 1"},
        {"Notes.rtfd", "File", "Notes"},
        {"Reader.app", "App", "Reader"},
        {"Photos", "Folder", "Photos"},
        {"Backup.2003 01", "Folder", "Backup"},
        {"letter.txt", "File", "letter"},
        {"tool", "App", "tool"},
        {"gone.txt", "Unknown", "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        KavelItemData item;
        // Set beforehand to show that typing the button replaces the raw link and leaves the
        // launch link alone.
        item.setLaunchLink("kept");
        KavelLauncherRules::setAsFileButton(home + "/" + c.name, item);
        EXPECT_EQ(item.getType(), c.type);
        EXPECT_EQ(item.getLabel(), c.label);
        EXPECT_EQ(item.getRawLink(), home + "/" + c.name);
        EXPECT_EQ(item.getLaunchLink(), "kept");
    }
}

TEST(FlingerFileButton, ALinkIsFollowedToWhatItNamesOnlyWhenThatExists)
{
    const QString home = TestEnvironment::freshHome();
    QFile target(home + "/target.txt");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(home + "/target.txt", home + "/alias"));
    ASSERT_TRUE(QFile::link(home + "/nowhere", home + "/broken"));
    // A followed link comes back as a canonical path, while a broken link or a plain file comes
    // back exactly as passed in.
    EXPECT_EQ(KavelLauncherRules::resolveAliasPath(home + "/alias"), QFileInfo(home + "/target.txt").canonicalFilePath());
    EXPECT_EQ(KavelLauncherRules::resolveAliasPath(home + "/broken"), home + "/broken");
    EXPECT_EQ(KavelLauncherRules::resolveAliasPath(home + "/target.txt"), home + "/target.txt");
}

} // namespace
