/*
 * Shows a notice box that does not block its caller and checks both ways it ends, by time-out and
 * by its button. Each box deletes itself, so the tests hold guarded pointers and wait for them to
 * turn null.
 */
#include "UserNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(UserNoticeTest, ShowsWithoutWaitingAndGoesAwayByItselfOrByItsButton)
{
    QPointer<QMessageBox> timed = UserNotice::display(0.05, "Note", "Something to know.", "OK");
    ASSERT_TRUE(timed);
    EXPECT_TRUE(timed->isVisible());
    EXPECT_FALSE(timed->isModal());
    EXPECT_EQ(timed->objectName(), "UserNotice");
    EXPECT_EQ(timed->text(), "Note");
    EXPECT_EQ(timed->informativeText(), "Something to know.");
    ASSERT_EQ(timed->buttons().size(), 1);
    EXPECT_EQ(timed->buttons().first()->text(), "OK");
    EXPECT_TRUE(QTest::qWaitFor([&] { return timed.isNull(); }, 5000)) << "the time-out closes and deletes it";

    // A time of 0 means no time-out, so the box must still be there after the wait and go only
    // when its button is clicked.
    QPointer<QMessageBox> lasting = UserNotice::display(0, "Note", "Stays.", "Fine");
    QTest::qWait(100);
    ASSERT_TRUE(lasting);
    EXPECT_TRUE(lasting->isVisible());
    QTest::mouseClick(lasting->buttons().first(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lasting.isNull(); }, 5000));
}

} // namespace
