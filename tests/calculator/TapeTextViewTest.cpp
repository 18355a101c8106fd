#include "ShellFixture.h"
#include "TapeManager.h"
#include "TapeTextView.h"

#include "CommandGatherer.h"
#include "Drawer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The tape's text view on its own, shown, over a tape holding a few lines.
class TapeTextViewTest : public ::testing::Test {
protected:
    TapeTextViewTest()
        : view(new TapeTextView(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        window.resize(260, 300);
        view->setTape(&tape);
        tape.clear();
        window.show();
        view->setFocus();
        QCoreApplication::processEvents();
    }

    // The view takes up a change to the tape in a turn of the event loop, so call this after
    // writing and before reading geometry, scroll values or pixels.
    void settle() const { QCoreApplication::processEvents(); }
    QWidget* viewport() const { return view->viewport(); }
    // A point on a line, x pixels from the view's left.
    QPoint on(qsizetype line, int x) const { return {x, view->lineRect(line).center().y()}; }
    // How many pixels of a line's band have the colour.
    int pixelsOf(const QImage& image, qsizetype line, const QColor& colour) const
    {
        // Clipped because a band may reach past the grabbed image, where there are no pixels to
        // read. Both loops include their last value, as QRect's bottom() and right() are the last
        // row and column inside it.
        const QRect band = view->lineRect(line).intersected(image.rect());
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    }
    void drag(const QPoint& from, const QPoint& to)
    {
        // The move between press and release names no changed button but carries the left one as
        // held, which is what makes it a drag and not a hover.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }

    QWidget window;
    TapeManager tape;
    // Owned by the window as its child, so the fixture does not delete it.
    TapeTextView* view;
};

TEST_F(TapeTextViewTest, AppendingScrollsToTheEndEvenAfterTheUserScrolledAway)
{
    for (int i = 0; i < 500; ++i)
        tape.addText(QStringLiteral("%1 + 1 = %2\r").arg(i).arg(i + 1));
    settle();
    // The title line, 500 written lines and the empty line after the last line end make 502.
    ASSERT_EQ(view->lineCount(), 502);
    QScrollBar* bar = view->verticalScrollBar();
    // The bar counts lines, not pixels: its highest value is the first visible line that still
    // fills the view down to the tape's end.
    EXPECT_EQ(bar->maximum(), 502 - view->visibleLineCount());
    EXPECT_EQ(bar->value(), bar->maximum());
    const qsizetype last = view->lineOf(view->cursorPosition());
    EXPECT_EQ(last, 501);
    EXPECT_GE(last, view->firstVisibleLine());
    EXPECT_LT(last, view->firstVisibleLine() + view->visibleLineCount());

    // What is painted is the tape's end: the last written line shows, the line after it is empty.
    const QImage shown = viewport()->grab().toImage();
    const QColor base = view->palette().color(QPalette::Base);
    const int bandPixels = view->lineRect(0).width() * view->lineRect(0).height();
    EXPECT_LT(pixelsOf(shown, 500, base), bandPixels) << "the last line is not painted";
    EXPECT_EQ(view->shownLine(500), "499 + 1 = 500");

    bar->setValue(0);
    settle();
    EXPECT_EQ(view->firstVisibleLine(), 0);
    tape.addText("1 + 2 = 3\r");
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view->firstVisibleLine() + view->visibleLineCount() - 1, view->lineCount() - 1);
}

TEST_F(TapeTextViewTest, MouseSelectionIsPaintedCopiedAndIsWhereTheTapeWritesNext)
{
    tape.addText("12 + 30 = 42\r7 x 6 = 42\r");
    settle();
    // From the start of line 1 to beyond the end of line 2.
    drag(on(1, 1), on(2, viewport()->width() - 2));
    EXPECT_EQ(view->selectedText(), "12 + 30 = 42\n7 x 6 = 42");
    EXPECT_EQ(tape.selectionStart(), 11);
    // 12 characters, one line end and 10 characters make 23.
    EXPECT_EQ(tape.selectionEnd(), 11 + 23);

    settle();
    const QImage shown = viewport()->grab().toImage();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    // A lower bound, not an exact count, since glyphs cover part of the highlight and the font
    // decides how much.
    EXPECT_GT(pixelsOf(shown, 1, highlight), 20);
    EXPECT_GT(pixelsOf(shown, 2, highlight), 20);
    EXPECT_EQ(pixelsOf(shown, 0, highlight), 0);

    // Emptied first, so that text left by an earlier copy cannot make the check pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "12 + 30 = 42\n7 x 6 = 42");

    tape.addText("cleared");
    // The 23 selected characters give way to the new text, and the line end after them stays. The
    // insertion point follows the 7 new characters, 11 + 7 = 18.
    EXPECT_EQ(tape.text(), "Tallyo 1.0\rcleared\r");
    EXPECT_FALSE(view->hasSelection());
    EXPECT_EQ(view->cursorPosition(), 18);
}

TEST_F(TapeTextViewTest, DoubleClickSelectsAWordAndATripleClickTheLine)
{
    tape.addText("12 + 30 = 42\r");
    settle();
    const QFontMetrics metrics = view->fontMetrics();
    // The advance of "12 + 3" brings the point to the middle of "30", so the word has to be found
    // in both directions from the click.
    const QPoint onThirty = on(1, 4 + metrics.horizontalAdvance("12 + 3"));
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, onThirty);
    EXPECT_EQ(view->selectedText(), "30");
    // Qt has no triple-click event: the view recognises one by a plain press at the same point
    // soon after a double click, so nothing slow may come between them.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, onThirty);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, onThirty);
    EXPECT_EQ(view->selectedText(), "12 + 30 = 42\n");
}

// A selection before and after some keys. The anchor is the end that stays and the cursor the end
// that moves, so the anchor may be the larger; equal values mean a bare insertion point.
struct KeyCase {
    const char* name;
    qsizetype anchor;
    qsizetype cursor;
    std::vector<QKeyCombination> keys;
    qsizetype expectedAnchor;
    qsizetype expectedCursor;
};

// GoogleTest calls this to name a case in its messages; without it, it would print the struct's
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TapeTextViewKeys : public TapeTextViewTest, public ::testing::WithParamInterface<KeyCase> {};

// Lines: 0 "Tallyo 1.0" (0-10), 1 "1234 56" (11-18), 2 "7890" (19-23), 3 "" (24).
TEST_P(TapeTextViewKeys, MoveAndSelectAsInATextView)
{
    tape.addText("1234 56\r7890\r");
    settle();
    const KeyCase& c = GetParam();
    view->setSelection(c.anchor, c.cursor);
    for (const QKeyCombination key : c.keys)
        QTest::keyClick(view, key.key(), key.keyboardModifiers());
    EXPECT_EQ(view->anchorPosition(), c.expectedAnchor);
    EXPECT_EQ(view->cursorPosition(), c.expectedCursor);
    // The tape adds where the view's selection is.
    EXPECT_EQ(tape.selectionStart(), std::min(c.expectedAnchor, c.expectedCursor));
    // The tape knows a start and an end without direction: anchor 17 and cursor 11 must reach it
    // as 11 and 17.
    EXPECT_EQ(tape.selectionEnd(), std::max(c.expectedAnchor, c.expectedCursor));
}

// Typed as modifier sets, so that "control | shift | Qt::Key_End" joins from left to right into
// one key combination.
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers control = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(
    Cases, TapeTextViewKeys,
    ::testing::Values(
        KeyCase{"RightCrossesTheLineEnd", 18, 18, {Qt::Key_Right}, 19, 19},
        KeyCase{"ShiftHomeSelectsBackToTheLineStart", 17, 17, {shift | Qt::Key_Home}, 17, 11},
        KeyCase{"ShiftEndThenShiftLeft", 11, 11, {shift | Qt::Key_End, shift | Qt::Key_Left}, 11, 17},
        KeyCase{"DownKeepsTheColumn", 13, 13, {Qt::Key_Down}, 21, 21},
        KeyCase{"ShiftUpFromTheLastLineStart", 24, 24, {shift | Qt::Key_Up}, 24, 19},
        KeyCase{"UpOnTheFirstLineGoesToItsStart", 5, 5, {Qt::Key_Up}, 0, 0},
        KeyCase{"DownOnTheLastLineGoesToItsEnd", 24, 24, {Qt::Key_Down}, 24, 24},
        KeyCase{"ControlShiftEndSelectsToTheTapesEnd", 11, 11, {control | shift | Qt::Key_End}, 11, 24},
        KeyCase{"ControlHome", 20, 20, {control | Qt::Key_Home}, 0, 0},
        KeyCase{"ControlRightGoesToTheNextWord", 11, 11, {control | Qt::Key_Right}, 16, 16},
        KeyCase{"RightLeavesASelectionAtItsEnd", 17, 12, {Qt::Key_Right}, 17, 17},
        KeyCase{"LeftLeavesASelectionAtItsStart", 12, 17, {Qt::Key_Left}, 12, 12},
        KeyCase{"SelectAll", 13, 13, {control | Qt::Key_A}, 0, 24},
        KeyCase{"LeftStopsAtTheStart", 0, 0, {Qt::Key_Left}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapeTextViewTest, KeysTheViewDoesNotUseGoToTheWindow)
{
    // A key press that is still not accepted afterwards was passed on by the view, and Qt then
    // offers it to the parents. The bare window here ignores it too; in the keypad such keys are
    // input.
    for (const Qt::Key key : {Qt::Key_4, Qt::Key_Plus, Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QKeySequence(key).toString());
        QApplication::sendEvent(view, &press);
        EXPECT_FALSE(press.isAccepted()) << QKeySequence(key).toString().toStdString();
    }
    // Copy with nothing selected is left to the window (the keypad copies its display).
    QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    // Accepting a ShortcutOverride would claim the key for the view before shortcuts are tried.
    // Left ignored, it stays free for a shortcut of the window.
    QApplication::sendEvent(view, &copy);
    EXPECT_FALSE(copy.isAccepted());
}

// A line cut short: End reaches its end on the tape, and one step left lands before the ellipsis.
TEST_F(TapeTextViewTest, TheHiddenPartOfACutLineIsOneStep)
{
    // Three times the shown length, so two thirds of the line are hidden behind the ellipsis.
    const QString longLine(TapeTextView::kShownLine * 3, QLatin1Char('7'));
    tape.addText(longLine + "\rshort\r");
    settle();
    view->setCursorPosition(view->lineStart(1));
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->cursorPosition(), view->lineEnd(1));
    QTest::keyClick(view, Qt::Key_Left);
    // One step crosses the 2 * kShownLine hidden characters, because they have no place of their
    // own in the view where an insertion point could stand.
    EXPECT_EQ(view->cursorPosition(), view->lineStart(1) + TapeTextView::kShownLine);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->cursorPosition(), view->lineEnd(1));

    // The view scrolled to show the insertion point; a click just left of it, on the ellipsis,
    // is the line's end too.
    settle();
    const QRect cursor = view->cursorRect();
    ASSERT_TRUE(viewport()->rect().contains(cursor.center()));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, cursor.center() - QPoint(2, 0));
    EXPECT_EQ(view->cursorPosition(), view->lineEnd(1));
    // Copying a cut line copies it whole.
    view->setSelection(view->lineStart(1), view->lineEnd(1));
    view->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), longLine);
}

TEST_F(TapeTextViewTest, TheContextMenuOffersSelectAllAndCopy)
{
    tape.addText("1 + 1 = 2\r");
    settle();
    QStringList offered;
    const auto chooseFromMenu = [&](const QString& item) {
        // The menu holds up sendEvent() below until it closes, so the choice is queued beforehand
        // and runs while the menu is open.
        QTimer::singleShot(0, view, [&, item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT leaves this callback, not the test.
            ASSERT_NE(menu, nullptr);
            offered.clear();
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    offered << action->text().remove('&') + (action->isEnabled() ? "" : " (off)");
            for (QAction* action : menu->actions())
                if (action->text().remove('&') == item)
                    action->trigger();
            // Needed even after a trigger, which does not close the menu: sendEvent() would not
            // return.
            menu->close();
        });
        const QPoint at = on(1, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &event);
    };
    chooseFromMenu("Select All");
    EXPECT_EQ(offered, QStringList({"Copy (off)", "Select All"}));
    EXPECT_EQ(view->selectedText(), "Tallyo 1.0\n1 + 1 = 2\n");
    QApplication::clipboard()->clear();
    chooseFromMenu("Copy");
    // The selection made by the first menu still stands, so Copy is now enabled.
    EXPECT_EQ(offered, QStringList({"Copy", "Select All"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "Tallyo 1.0\n1 + 1 = 2\n");
}

// In the keypad's tape drawer, Copy copies the tape's selection; with nothing selected there,
// it copies the display as everywhere else.
using TapeDrawerTest = ShellFixture;

TEST_F(TapeDrawerTest, CopyInTheTapeCopiesTheSelectionElseTheDisplay)
{
    auto shell = launch();
    KeypadWindow* w = shell->window.get();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Written while the drawer is closed: more lines than the tape shows at once.
    for (int line = 0; line < 30; ++line)
        for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_Plus, Qt::Key_3, Qt::Key_Return})
            QTest::keyClick(w->windowHandle(), key);
    w->tapeAction()->trigger();
    QWidget* drawer = w->rightDrawer()->drawerWindow();
    // The drawer is a window of its own and must be the active one before keys sent to it reach
    // the focused tape view.
    drawer->windowHandle()->requestActivate();
    QTRY_VERIFY(QApplication::activeWindow() == drawer);
    TapeTextView* view = w->tapeView();
    QCoreApplication::processEvents();
    // Opened, the tape shows its end.
    ASSERT_GT(view->lineCount(), view->visibleLineCount());
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    EXPECT_EQ(view->firstVisibleLine() + view->visibleLineCount(), view->lineCount());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(view->hasFocus());

    QApplication::clipboard()->clear();
    QTest::keyClick(drawer->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(drawer->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // Copied into a new string because replace() works in place; the clipboard has "\n" where the
    // tape has "\r".
    const QString tapeText = QString(w->tapeManager()->text()).replace('\r', '\n');
    EXPECT_TRUE(tapeText.contains("12 + 3 = 15")) << tapeText.toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), tapeText);

    // A plain click drops the selection made by Control+A, while the focus stays in the tape.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_FALSE(view->hasSelection());
    QTest::keyClick(drawer->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // The display still shows the last result, 12 + 3.
    EXPECT_EQ(QApplication::clipboard()->text(), "15");
}

} // namespace
