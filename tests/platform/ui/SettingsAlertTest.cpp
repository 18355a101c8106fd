#include "SettingsAlert.h"

#include "DamagedFiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QList<QMessageBox*> shownAlerts()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

} // namespace

// A settings problem reaches the user in a window that does not wait; the same problem told again
// while its alert is up shows nothing new, and a problem after it was dismissed shows again.
TEST(SettingsAlertTest, AProblemIsShownOnceInAWindowUntilDismissed)
{
    SettingsAlert::install();
    DamagedFiles::report("Your settings could not be saved. disk full");
    DamagedFiles::report("Your settings could not be saved. disk full");
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownAlerts().isEmpty(); }, 5000));
    QTest::qWait(50);
    QList<QMessageBox*> boxes = shownAlerts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "Your settings could not be saved. disk full");

    QTest::keyClick(boxes[0], Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().isEmpty(); }, 5000));
    DamagedFiles::report("Your settings could not be saved. disk full");
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().size() == 1; }, 5000));
    EXPECT_EQ(shownAlerts()[0]->text(), "Your settings could not be saved. disk full");
    QTest::keyClick(shownAlerts()[0], Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().isEmpty(); }, 5000));
    DamagedFiles::setReporter(nullptr);
}

// A host of docklings on a full disk: every dockling's settings fail at once, some more than once
// and for more than one reason. The program shows one alert that lists each file once.
TEST(SettingsAlertTest, AllOfAProgramsProblemsShareOneAlertListingEachFileOnce)
{
    SettingsAlert::install();
    const QStringList files = {"/home/u/Library/Preferences/org.desksuite.dockling.beatclock.plist",
                               "/home/u/Library/Preferences/org.desksuite.dockling.diviz.plist",
                               "/home/u/Library/Preferences/My Settings/org.desksuite.dockling.knobber.plist",
                               "/home/u/Library/Preferences/org.desksuite.dockling.tunrel.plist"};
    for (const QString& file : files)
        DamagedFiles::report("Your settings could not be saved. " + file + ": No space left on device");
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownAlerts().isEmpty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(shownAlerts().size(), 1);
    // Told again, and told in other words while the alert is up.
    DamagedFiles::report("Your settings could not be saved. " + files[0] + ": No space left on device");
    DamagedFiles::report("The settings file \"" + files[1] + "\" could not be read (it holds no dictionary). It was kept as \""
                         + files[1] + ".damaged-2024-01-01-000000\" and the defaults are used instead.");
    DamagedFiles::report("Your settings could not be saved. " + files[2]);
    QTest::qWait(50);
    const QList<QMessageBox*> boxes = shownAlerts();
    ASSERT_EQ(boxes.size(), 1);
    const QString text = boxes[0]->text();
    EXPECT_EQ(text.count("No space left on device"), 4) << text.toStdString();
    EXPECT_EQ(text.count("kept as"), 1) << text.toStdString();
    // One paragraph per file, in the order they came, with all that went wrong with it.
    const QStringList paragraphs = text.split("\n\n");
    ASSERT_EQ(paragraphs.size(), 4) << text.toStdString();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(paragraphs[i].contains(files[j] + ":") || paragraphs[i].contains(files[j] + "\""), i == j) << paragraphs[i].toStdString();
    }
    EXPECT_TRUE(paragraphs[1].contains("kept as")) << paragraphs[1].toStdString();
    QTest::keyClick(boxes[0], Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().isEmpty(); }, 5000));
    DamagedFiles::setReporter(nullptr);
}
