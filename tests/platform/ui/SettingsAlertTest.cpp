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
// while its alert is up shows no second one, and a new one after it was dismissed shows again.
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

    DamagedFiles::report("The settings file \"x\" could not be read.");
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().size() == 2; }, 5000));

    for (QMessageBox* box : shownAlerts())
        QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().isEmpty(); }, 5000));
    DamagedFiles::report("Your settings could not be saved. disk full");
    ASSERT_TRUE(QTest::qWaitFor([] { return shownAlerts().size() == 1; }, 5000));
    QTest::keyClick(shownAlerts()[0], Qt::Key_Return);
    DamagedFiles::setReporter(nullptr);
}
