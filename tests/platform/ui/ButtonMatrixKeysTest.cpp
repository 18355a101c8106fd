/*
 * Tests keyboard handling in ButtonMatrix: entering by Tab, moving the focused cell, clicking with
 * keys and scrolling. The fixture puts a matrix between two line edits in an active window; tests
 * send simulated key events, then check the focused index, the cellClicked signal or grabbed
 * images. The focus frame is detected by comparing a grab with one taken without focus. Cells
 * count row by row, three to a row, and a transparent cell is a free one that takes no focus.
 */
#include "ButtonMatrix.h"

#include "QtPrinters.h"
#include "SoundService.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A matrix taking keyboard focus between two fields, as in a window: three columns, seven
// buttons in three rows, the last two cells free.
class ButtonMatrixKeysTest : public ::testing::Test
{
protected:
    ButtonMatrixKeysTest()
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        matrix = new ButtonMatrix(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(matrix);
        layout->addWidget(after);
        matrix->setFocusPolicy(Qt::TabFocus);
        matrix->setCellSize({80, 60});
        matrix->setIntercellSpacing({5, 5});
        matrix->renewRows(3, 3);
        matrix->setMinimumSize(matrix->cellsSize());
        // The matrix has 9 cells; only the first 7 become buttons, so cells 7 and 8 stay free.
        for (int i = 0; i < 7; ++i) {
            ButtonCell* cell = matrix->cells().at(i);
            cell->setTitle(QStringLiteral("Item %1").arg(i));
            cell->setTransparent(false);
        }
        window.show();
        window.activateWindow();
        // Keyboard focus depends on the window being active, so no test may start before it is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // indexOf gives -1 for a cell that is not in the list, which is the answer when no cell has
    // the focus.
    int focusedIndex() const { return int(matrix->cells().indexOf(matrix->focusedCell())); }

    QWidget window;
    QLineEdit* before = nullptr;
    ButtonMatrix* matrix = nullptr;
    QLineEdit* after = nullptr;
    SoundRecorder sounds;
};

TEST_F(ButtonMatrixKeysTest, TabEntersAndLeavesTheMatrixAndItsFocusFrameShowsOnlyWithFocus)
{
    before->setFocus();
    // Taken while the field has the focus, this is the frameless picture that later grabs are
    // compared with.
    const QImage unfocused = matrix->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(matrix->hasFocus());
    EXPECT_EQ(focusedIndex(), 0) << "the first button takes the focus";
    const QImage onFirst = matrix->grab().toImage();
    EXPECT_NE(onFirst, unfocused) << "the focus is drawn";
    QTest::keyClick(matrix, Qt::Key_Right);
    EXPECT_NE(matrix->grab().toImage(), onFirst) << "the frame moves with the focus";
    QTest::keyClick(matrix, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(matrix->grab().toImage(), unfocused) << "no frame without the focus";
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_TRUE(matrix->hasFocus());
    EXPECT_EQ(focusedIndex(), 1) << "the matrix comes back to the button it was on";
}

// A window made active hands its first control the focus; the frame waits for the keys.
TEST_F(ButtonMatrixKeysTest, AFocusTheWindowGaveShowsOnceAKeyIsUsed)
{
    before->setFocus();
    const QImage unfocused = matrix->grab().toImage();
    // The focus reason decides whether the frame shows: with this one the matrix has the focus but
    // looks unchanged.
    matrix->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(matrix->hasFocus());
    EXPECT_EQ(matrix->grab().toImage(), unfocused);
    QTest::keyClick(matrix, Qt::Key_Left); // on the first button already: it stays, and shows
    EXPECT_EQ(focusedIndex(), 0);
    EXPECT_NE(matrix->grab().toImage(), unfocused);
}

TEST_F(ButtonMatrixKeysTest, ArrowsHomeAndEndMoveBetweenTheButtonsOnly)
{
    matrix->setFocus(Qt::TabFocusReason);
    // An index is row * 3 + column, so Down from 1 gives 4, and Left from 3 steps back to 2, the
    // end of the row above. Down from 4 would give 7, which is free, so 6 is taken.
    const struct
    {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {0, Qt::Key_Right, 1}, {2, Qt::Key_Right, 3}, // on to the next row
        {6, Qt::Key_Right, 6}, {0, Qt::Key_Left, 0},  // no further than the ends
        {3, Qt::Key_Left, 2},  {1, Qt::Key_Down, 4},  {4, Qt::Key_Down, 6}, // below a free cell: the last button
        {6, Qt::Key_Down, 6},  {5, Qt::Key_Up, 2},    {1, Qt::Key_Up, 1},
        {4, Qt::Key_Home, 0},  {2, Qt::Key_End, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        matrix->setFocusedCell(matrix->cells().at(c.from));
        ASSERT_EQ(focusedIndex(), c.from);
        QTest::keyClick(matrix, c.key);
        EXPECT_EQ(focusedIndex(), c.to);
    }
    // A free cell never takes the focus.
    matrix->setFocusedCell(matrix->cells().at(8));
    // The loop ended on button 6, and the refused call leaves the focus there.
    EXPECT_EQ(focusedIndex(), 6);
}

TEST_F(ButtonMatrixKeysTest, ReturnEnterAndSpaceClickTheFocusedButtonAsTheMouseDoes)
{
    // The sound lets the recorder show that a key does more than emit the signal.
    matrix->cells().at(4)->setSound(ArchivedSound("Pop.aiff", "bytes"));
    QSignalSpy clicked(matrix, &ButtonMatrix::cellClicked);
    matrix->setFocus(Qt::TabFocusReason);
    matrix->setFocusedCell(matrix->cells().at(4));
    QTest::keyClick(matrix, Qt::Key_Return);
    QTest::keyClick(matrix, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).value<ButtonCell*>(), matrix->cells().at(4));
    EXPECT_EQ(clicked.at(1).at(0).value<ButtonCell*>(), matrix->cells().at(4));
    EXPECT_EQ(matrix->selectedCell(), matrix->cells().at(4));
    EXPECT_EQ(sounds.recorder->played, QStringList({"sound:Pop.aiff", "sound:Pop.aiff"}));

    // Space is a push button's: down while held, the click when it comes up.
    QTest::keyPress(matrix, Qt::Key_Space);
    EXPECT_TRUE(matrix->cells().at(4)->isHighlighted());
    EXPECT_EQ(clicked.count(), 2);
    QTest::keyRelease(matrix, Qt::Key_Space);
    EXPECT_FALSE(matrix->cells().at(4)->isHighlighted());
    EXPECT_EQ(clicked.count(), 3);

    // Let go elsewhere, it clicks nothing.
    QTest::keyPress(matrix, Qt::Key_Space);
    // Losing the focus while Space is down must also end the highlight, or the button would stay
    // pressed.
    after->setFocus();
    QTest::keyRelease(matrix, Qt::Key_Space);
    EXPECT_FALSE(matrix->cells().at(4)->isHighlighted());
    EXPECT_EQ(clicked.count(), 3);
}

TEST_F(ButtonMatrixKeysTest, AClickMovesTheFocusToItsButton)
{
    matrix->setFocus(Qt::TabFocusReason);
    // Row 1, column 2 is index 5.
    QTest::mouseClick(matrix, Qt::LeftButton, {}, matrix->cellFrame(1, 2).center());
    EXPECT_EQ(focusedIndex(), 5);
    // Its item gone, the focus falls back to the button before it.
    matrix->cells().at(5)->setTransparent(true);
    // With 6 free as well, 4 is the nearest button left.
    matrix->cells().at(6)->setTransparent(true);
    EXPECT_EQ(focusedIndex(), 4);
    for (int i = 0; i < 5; ++i)
        matrix->cells().at(i)->setTransparent(true);
    // With no buttons left there is no focused cell, and Return and Space must cope with that
    // null.
    EXPECT_EQ(matrix->focusedCell(), nullptr);
    QSignalSpy clicked(matrix, &ButtonMatrix::cellClicked);
    QTest::keyClick(matrix, Qt::Key_Return);
    QTest::keyClick(matrix, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);
}

// Moving down a long matrix scrolls the focused button into sight.
TEST(ButtonMatrixScrollKeysTest, TheFocusedButtonIsScrolledIntoSight)
{
    ButtonMatrixScrollView view;
    view.resize(300, 200);
    auto* matrix = new ButtonMatrix;
    matrix->setFocusPolicy(Qt::TabFocus);
    matrix->setCellSize({80, 60});
    matrix->setIntercellSpacing({5, 5});
    matrix->renewRows(10, 3);
    for (ButtonCell* cell : matrix->cells())
        cell->setTransparent(false);
    // Ten rows of 60 with nine gaps of 5 make 645 pixels, well over the view's 200, so the matrix
    // has to scroll.
    matrix->sizeToCells();
    view.setDocumentView(matrix);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus) << "Tab goes past the scroll view to the buttons";
    matrix->setFocus(Qt::TabFocusReason);
    // Eight steps down from row 0 end in row 8, column 0, which is index 24.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(matrix, Qt::Key_Down);
    EXPECT_EQ(matrix->cells().indexOf(matrix->focusedCell()), 24);
    const QRect frame = matrix->cellFrame(8, 0);
    // The cell frame is in matrix coordinates; mapping it to the viewport takes the scroll
    // position into account, so it can be tested against the visible area.
    const QRect shown(matrix->mapTo(view.viewport(), frame.topLeft()), frame.size());
    EXPECT_TRUE(view.viewport()->rect().contains(shown)) << "button at " << shown.y() << " in a viewport of "
                                                         << view.viewport()->height();
    QTest::keyClick(matrix, Qt::Key_Home);
    // Home focuses the first button, and showing it takes the view back to the top.
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

} // namespace
