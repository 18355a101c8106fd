#include "Sheet.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class SheetTest : public ::testing::Test
{
protected:
    SheetTest()
    {
        window.resize(300, 200);
        window.show();
    }
    QWidget window;
};

TEST_F(SheetTest, AnAlertAnswersWithTheCodeOfTheButtonChosen)
{
    struct Case
    {
        QString button;
        int code;
    };
    for (const Case& c : {Case{"Locate", Sheet::DefaultReturn}, Case{"Cancel", Sheet::AlternateReturn},
                          Case{"Delete", Sheet::OtherReturn}}) {
        SCOPED_TRACE(c.button.toStdString());
        QList<int> ended;
        Sheet::beginAlertSheet("Warning", "Locate", "Cancel", "Delete", &window,
                               [&](int code) { ended << code; }, "Cannot find it");
        QDialog* sheet = Sheet::attachedSheet(&window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(Sheet::alertButtons(sheet), QStringList({"Locate", "Cancel", "Delete"}));
        EXPECT_EQ(static_cast<QMessageBox*>(sheet)->informativeText(), "Cannot find it");
        ASSERT_TRUE(Sheet::answerAlert(sheet, c.button));
        EXPECT_EQ(ended, QList<int>({c.code}));
        EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);
    }
}

// An alert is wide enough for the window manager to show its whole title beside its buttons, and
// for a short message not to be squeezed, even when its caller changes the icon or the text format
// afterwards (a message box lays itself out again then).
TEST_F(SheetTest, AnAlertKeepsRoomForItsWholeTitle)
{
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const struct {
        const char* title;
        bool changedAfter;
    } cases[] = {
        {"Error!", false},
        {"Error!", true},
        {"The disk image could not be made from the chosen folder", false},
        {"The disk image could not be made from the chosen folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.changedAfter ? ", icon set after" : ""));
        QMessageBox* box = Sheet::beginAlertSheet(c.title, "OK", "", "", &window, {}, "Taken");
        ASSERT_NE(box, nullptr);
        if (c.changedAfter) {
            box->setIcon(QMessageBox::Information);
            box->setTextFormat(Qt::PlainText);
        }
        QTest::qWait(0);
        const int title = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
        const int available = box->screen()->availableGeometry().width();
        EXPECT_GE(box->width(), std::min(available - 40, std::max(330, title + 100)));
        ASSERT_TRUE(Sheet::answerAlert(box, "OK"));
    }
}

TEST_F(SheetTest, EscapeChoosesTheAlternateButtonAndReturnTheDefault)
{
    QList<int> ended;
    Sheet::beginAlertSheet("Warning", "OK", "Cancel", "", &window, [&](int code) { ended << code; }, "Sure?");
    QTest::keyClick(Sheet::attachedSheet(&window), Qt::Key_Escape);
    Sheet::beginAlertSheet("Error!", "", "", "", &window, [&](int code) { ended << code; }, "Taken");
    EXPECT_EQ(Sheet::alertButtons(Sheet::attachedSheet(&window)), QStringList({"OK"}));
    QTest::keyClick(Sheet::attachedSheet(&window), Qt::Key_Return);
    EXPECT_EQ(ended, QList<int>({Sheet::AlternateReturn, Sheet::DefaultReturn}));
}

TEST_F(SheetTest, ASecondSheetWaitsUntilTheFirstHasEnded)
{
    QDialog addTab;
    QStringList order;
    Sheet::beginSheet(&addTab, &window, [&](int code) { order << QString("add tab %1").arg(code); });
    Sheet::beginAlertSheet("Error!", "OK", "", "", &window, [&](int) { order << "alert"; }, "Taken");
    EXPECT_EQ(Sheet::attachedSheet(&window), &addTab);
    EXPECT_EQ(Sheet::waitingSheets(&window), 1);

    Sheet::endSheet(&addTab, 7);
    EXPECT_FALSE(addTab.isVisible());
    QDialog* alert = Sheet::attachedSheet(&window);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    Sheet::answerAlert(alert, "OK");
    EXPECT_EQ(order, QStringList({"add tab 7", "alert"}));
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);
}

TEST_F(SheetTest, ASheetBegunByAnEndHandlerComesUpAtOnce)
{
    QStringList order;
    Sheet::beginAlertSheet("Warning", "Locate", "Cancel", "", &window, [&](int) {
        order << "locate";
        Sheet::beginAlertSheet("Error!", "OK", "", "", &window, [&](int) { order << "refusal"; }, "Taken");
    }, "Missing");
    Sheet::answerAlert(Sheet::attachedSheet(&window), "Locate");
    QDialog* refusal = Sheet::attachedSheet(&window);
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_EQ(static_cast<QMessageBox*>(refusal)->informativeText(), "Taken");
    Sheet::answerAlert(refusal, "OK");
    EXPECT_EQ(order, QStringList({"locate", "refusal"}));
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);
}

TEST_F(SheetTest, ADialogThatClosesItselfEndsItsSheetOnce)
{
    QDialog dialog;
    QList<int> ended;
    Sheet::beginSheet(&dialog, &window, [&](int code) { ended << code; });
    QTest::keyClick(&dialog, Qt::Key_Escape);
    Sheet::endSheet(&dialog, 3);
    EXPECT_EQ(ended, QList<int>({QDialog::Rejected}));
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);
}

// A sheet drops from the top of its window; one that would hang over the window's edges is
// centred on the window instead.
TEST(SheetPlacementTest, ASheetNeverHangsOverItsWindow)
{
    const QRect window(100, 50, 375, 300); // frame; content starts at y 80
    struct Case
    {
        QSize sheet;
        QPoint expected;
    };
    const QList<Case> cases = {
        {{200, 100}, {window.center().x() - 100, 80}},
        {{375, 100}, {window.center().x() - 187, 80}},
        {{500, 150}, {window.center().x() - 250, window.center().y() - 75}},
        {{300, 290}, {window.center().x() - 150, window.center().y() - 145}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sheet.width()) + "x" + std::to_string(c.sheet.height()));
        EXPECT_EQ(Sheet::placement(c.sheet, window, 80), c.expected);
    }
}

// A window at a screen edge keeps its sheet on the screen.
TEST(SheetPlacementTest, ASheetStaysOnTheScreen)
{
    const QRect screen(0, 30, 1280, 770);
    struct Case
    {
        const char* what;
        QRect window;
        QSize sheet;
        QPoint expected;
    };
    const QList<Case> cases = {
        {"inside", {400, 200, 375, 300}, {200, 100}, {487, 230}},
        {"narrow window at the right edge", {1230, 200, 50, 500}, {300, 200}, {980, 349}},
        {"narrow window at the left edge", {0, 200, 50, 500}, {300, 200}, {0, 349}},
        {"short window at the bottom", {400, 700, 375, 100}, {200, 300}, {487, 500}},
        {"short window over the top band", {400, 0, 375, 60}, {200, 300}, {487, 30}},
        {"sheet larger than the screen", {400, 200, 375, 300}, {1400, 900}, {0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Sheet::placement(c.sheet, c.window, c.window.top() + 30, screen), c.expected);
    }
}

TEST_F(SheetTest, AWideSheetOnANarrowWindowIsCentredOnIt)
{
    window.resize(260, 300);
    // Away from the screen's edges, which would push the sheet back onto the screen.
    const QRect area = window.screen()->availableGeometry();
    window.move(area.center() - QPoint(130, 150));
    QDialog sheet;
    sheet.setMinimumWidth(500);
    Sheet::beginSheet(&sheet, &window, {});
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    const QRect frame = window.frameGeometry();
    EXPECT_NEAR(sheet.geometry().center().x(), frame.center().x(), 2);
    EXPECT_NEAR(sheet.geometry().center().y(), frame.center().y(), 2);
    Sheet::endSheet(&sheet, QDialog::Rejected);
}

// A window grows for a sheet taller or wider than its content, down and to the right, moved
// back inside the screen where that takes it out; it never grows past the screen.
TEST(SheetPlacementTest, AWindowGrowsToHoldItsSheetInsideTheScreen)
{
    const QRect screen(0, 30, 1024, 738);
    const struct
    {
        const char* what;
        QRect window;
        QSize sheet;
        QRect expected;
    } cases[] = {
        {"room already", {100, 100, 400, 300}, {377, 240}, {100, 100, 400, 300}},
        {"taller", {100, 100, 375, 267}, {377, 283}, {100, 100, 377, 313}},
        {"at the right edge", {949, 100, 75, 300}, {377, 283}, {647, 100, 377, 313}},
        {"at the bottom", {100, 600, 375, 167}, {377, 283}, {100, 455, 377, 313}},
        {"larger than the screen", {100, 100, 375, 267}, {1100, 900}, {0, 30, 1024, 738}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The content starts 30 below the frame's top (the title).
        EXPECT_EQ(Sheet::grownFrame(c.sheet, c.window, c.window.top() + 30, screen), c.expected);
    }
}

// A sheet that may grow its window: the window holds it below its title while it is up, without
// a word of its own about it, and gets its size and place back when it ends or goes away.
TEST_F(SheetTest, AWindowGrownForItsSheetGetsItsSizeBackAfter)
{
    const QRect area = window.screen()->availableGeometry();
    window.move(area.right() - 250, area.top() + 40);
    // What the window's owner would hear: resizes while the window's signals are not blocked.
    int heard = 0;
    struct Watch : QObject
    {
        int* count;
        explicit Watch(int* c) : count(c) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            *count += event->type() == QEvent::Resize && !watched->signalsBlocked();
            return false;
        }
    } watch(&heard);
    window.installEventFilter(&watch);
    const QRect before = window.frameGeometry();
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted while up" : "ended");
        auto* sheet = new QDialog;
        sheet->setMinimumSize(420, 260);
        Sheet::setGrowsWindow(sheet);
        Sheet::beginSheet(sheet, &window, {});
        ASSERT_TRUE(sheet->isVisible());
        const QRect grown = window.frameGeometry();
        EXPECT_TRUE(grown.contains(sheet->frameGeometry()));
        EXPECT_GE(sheet->frameGeometry().top(), window.geometry().top());
        EXPECT_TRUE(area.contains(grown)) << "moved back inside the screen";
        if (deleted)
            delete sheet;
        else
            Sheet::endSheet(sheet, QDialog::Rejected);
        EXPECT_EQ(window.frameGeometry(), before);
        EXPECT_EQ(heard, 0);
        if (!deleted)
            delete sheet;
    }
    // Without leave, a sheet too large for its window is centred on it and the window stays.
    QDialog wide;
    wide.setMinimumSize(420, 260);
    Sheet::beginSheet(&wide, &window, {});
    EXPECT_EQ(window.frameGeometry(), before);
    Sheet::endSheet(&wide, QDialog::Rejected);
    window.removeEventFilter(&watch);
}

} // namespace
