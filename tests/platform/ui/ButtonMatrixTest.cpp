/*
 * Sends mouse and help events to a 2 by 3 matrix of button cells and checks what it finds,
 * selects, plays and reports. The fixture shows the matrix with fixed cell sizes, so tests can aim
 * at points taken from cellFrame or worked out by hand. The layout and title tests need no matrix:
 * they ask ButtonCell directly for rectangles or title lines and measure the result with the font
 * metrics they passed in.
 */
#include "ButtonMatrix.h"

#include "QtPrinters.h"
#include "SoundService.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so rows, titles and recorded sounds
// never carry over from one test to the next.
class ButtonMatrixTest : public ::testing::Test
{
protected:
    ButtonMatrixTest()
    {
        // With the spacing below, a column starts every 85 points (80 + 5) and a row every 65 (60
        // + 5); the hand-written coordinates in the tests rest on these steps.
        matrix.setCellSize({80, 60});
        matrix.setIntercellSpacing({5, 5});
        matrix.renewRows(2, 3);
        matrix.sizeToCells();
        matrix.show();
    }

    // Makes a cell opaque as well as titled, because a cell left transparent counts as free and a
    // click on it is not reported. The pointer returned is the matrix's own cell, so tests can
    // compare it by identity.
    ButtonCell* fill(int row, int column, const QString& title)
    {
        ButtonCell* cell = matrix.cellAt(row, column);
        cell->setTitle(title);
        cell->setTransparent(false);
        return cell;
    }

    ButtonMatrix matrix;
    SoundRecorder sounds;
};

TEST_F(ButtonMatrixTest, CellsAreFoundByPointButNotOnTheSpacing)
{
    // That is 250 by 125: spacing lies only between cells, with none along the outer edges.
    EXPECT_EQ(matrix.size(), QSize(3 * 80 + 2 * 5, 2 * 60 + 5));
    int row = -1;
    int column = -1;
    // The point is (164, 75). Column 1 covers x from 85 to 164 and row 1 covers y from 65 to 124,
    // so this hits the last pixel column that still belongs to the cell.
    EXPECT_EQ(matrix.cellAtPoint({85 + 79, 65 + 10}, &row, &column), matrix.cellAt(1, 1));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // The gap covers x from 80 to 84. The row and column pointers may be left out, as here.
    EXPECT_EQ(matrix.cellAtPoint({82, 10}), nullptr);      // between columns
    EXPECT_EQ(matrix.cellAtPoint({10, 62}), nullptr);      // between rows
    EXPECT_EQ(matrix.cellAtPoint({10, 200}), nullptr);     // below the last row
    // Column 2 starts at 2 * 85 = 170 and row 1 at 65.
    EXPECT_EQ(matrix.cellFrame(1, 2), QRect(170, 65, 80, 60));
}

TEST_F(ButtonMatrixTest, AddingARowKeepsTheCellsAndAddsFreeOnes)
{
    ButtonCell* first = fill(0, 0, "Mail");
    matrix.addRow();
    EXPECT_EQ(matrix.numberOfRows(), 3);
    EXPECT_EQ(matrix.cells().size(), 9);
    // Compares pointers, not titles: growing the matrix must keep the cell object itself, since
    // callers may hold on to it.
    EXPECT_EQ(matrix.cellAt(0, 0), first);
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(matrix.cellAt(2, column)->isTransparent());
    // The rows below move up, so (0, 0) now names the cell that was at (1, 0). The old pointer is
    // only compared, never followed, as its cell may be gone.
    matrix.removeRow(0);
    EXPECT_EQ(matrix.cells().size(), 6);
    EXPECT_NE(matrix.cellAt(0, 0), first);
}

TEST_F(ButtonMatrixTest, AClickOnAnOpaqueCellPlaysItsSoundAndReportsTheCell)
{
    ButtonCell* mail = fill(0, 1, "Mail");
    mail->setSound(ArchivedSound("Pop.aiff", "bytes"));
    QSignalSpy clicked(&matrix, &ButtonMatrix::cellClicked);

    QTest::mouseClick(&matrix, Qt::LeftButton, {}, matrix.cellFrame(0, 1).center());
    // Must be an ASSERT, because the next line reads the first recorded signal.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<ButtonCell*>(), mail);
    EXPECT_EQ(matrix.selectedCell(), mail);
    EXPECT_EQ(sounds.recorder->played, QStringList({"sound:Pop.aiff"}));

    QTest::mouseClick(&matrix, Qt::LeftButton, {}, matrix.cellFrame(0, 0).center()); // a free cell
    QTest::mouseClick(&matrix, Qt::LeftButton, {}, {82, 10});                        // the spacing
    // Still the one click from above: neither a free cell nor the spacing adds a signal.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ButtonMatrixTest, ReleasingAwayFromThePressedCellIsNoClick)
{
    ButtonCell* mail = fill(0, 0, "Mail");
    QSignalSpy clicked(&matrix, &ButtonMatrix::cellClicked);
    // Press and release are sent apart so that the highlight can be checked between them. The
    // release lands on cell (1, 2), which ends the highlight but counts as a click on neither
    // cell.
    QTest::mousePress(&matrix, Qt::LeftButton, {}, matrix.cellFrame(0, 0).center());
    EXPECT_TRUE(mail->isHighlighted());
    QTest::mouseRelease(&matrix, Qt::LeftButton, {}, matrix.cellFrame(1, 2).center());
    EXPECT_FALSE(mail->isHighlighted());
    EXPECT_EQ(clicked.count(), 0);
}

TEST(ButtonCellLayout, ImageAndTitleGoWhereTheImagePositionSays)
{
    ButtonCell cell;
    cell.setTitle("Mail");
    const QFontMetrics metrics(QFont("DejaVu Sans", 10));
    const QRect frame(0, 0, 80, 60);
    QRect image;
    QRect title;

    cell.setImagePosition(ButtonCell::ImageAbove);
    cell.layout(frame, {32, 32}, metrics, &image, &title);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.center().x(), title.center().x());
    EXPECT_LE(image.bottom(), title.top());
    EXPECT_TRUE(frame.contains(image.united(title)));

    cell.setImagePosition(ButtonCell::ImageLeft);
    // A wide, low frame, so that image and title have to share the height and stand side by side.
    cell.layout(QRect(0, 0, 120, 26), {16, 16}, metrics, &image, &title);
    EXPECT_LT(image.right(), title.left());
    EXPECT_EQ(image.size(), QSize(16, 16));

    cell.setImagePosition(ButtonCell::ImageOnly);
    cell.layout(frame, {32, 32}, metrics, &image, &title);
    // The rectangle still holds the title's place from the previous call, so this also shows that
    // layout clears it when no title is drawn.
    EXPECT_TRUE(title.isNull());
}

// Labels are cut at their end (the start of a link or an address tells most) or, where the cell
// leaves room, broken onto a second line; the tooltip holds the whole label.
TEST(ButtonTitleTest, LongLabelsAreCutAtTheirEndOrWrapped)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    const QFontMetrics metrics(font);
    const int width = 74; // an 80-point cell less its margins
    const QString ellipsis = QStringLiteral("\u2026");
    struct Case
    {
        QString title;
        int maxLines;
        QStringList startsWith; // of each line shown
        bool cut;               // the last line ends in an ellipsis
    };
    const QList<Case> cases = {
        {"Mail", 1, {"Mail"}, false},
        {"Mail", 2, {"Mail"}, false},
        {"A very long document name indeed", 1, {"A very"}, true},
        {"example.org/index", 1, {"example."}, true},
        {"someone@example.com", 1, {"someone"}, true},
        {"someone@example.com", 2, {"someone@", "example."}, true},
        {"someone@site.org", 2, {"someone@", "site.org"}, false},
        {"example.org/a/much/longer/path/than/fits", 2, {"example.", "org/a/"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " in " + std::to_string(c.maxLines) + " line(s)");
        const QStringList lines = ButtonCell::titleLines(c.title, metrics, width, c.maxLines);
        // The loop below indexes startsWith by line, so a differing count has to end the test
        // here.
        ASSERT_EQ(lines.size(), c.startsWith.size()) << lines.join("|").toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            // Only the start is compared, since the exact place of a cut depends on the font's
            // metrics.
            EXPECT_TRUE(lines.at(i).startsWith(c.startsWith.at(i))) << lines.at(i).toStdString();
            EXPECT_LE(metrics.horizontalAdvance(lines.at(i)), width);
        }
        EXPECT_EQ(lines.last().endsWith(ellipsis), c.cut) << lines.last().toStdString();
    }
}

// A cut label ends after its last whole word that fits, unless that wastes more than half the
// room or there is no such word; then it is cut where it must be.
TEST(ButtonTitleTest, ACutLabelEndsAfterAWholeWord)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    const QFontMetrics metrics(font);
    const QString ellipsis = QStringLiteral("\u2026");
    // Gives the width that just holds a text with its ellipsis. room("Budget rep") would fit
    // "Budget rep…", yet the label must step back to "Budget…", its last whole word.
    const auto room = [&](const QString& shown) { return metrics.horizontalAdvance(shown + ellipsis); };
    const struct
    {
        QString title;
        int width;
        QString expected; // empty: cut where it must be
    } cases[] = {
        {"Budget report 2024", room("Budget rep"), "Budget" + ellipsis},
        {"Budget report 2024", room("Budget report 2"), "Budget report" + ellipsis},
        {"someone@example.com", room("someone@ex"), "someone@" + ellipsis},
        {"Supercalifragilistic", room("Superca"), ""},
        {"A supercalifragilistic", room("A supercal"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " in " + std::to_string(c.width));
        const QStringList lines = ButtonCell::titleLines(c.title, metrics, c.width, 1);
        ASSERT_EQ(lines.size(), 1);
        // With no word to stop at, or only "A", which would waste more than half the room, the
        // result must equal Qt's own cut at the same width.
        EXPECT_EQ(lines.first(), c.expected.isEmpty() ? metrics.elidedText(c.title, Qt::ElideRight, c.width) : c.expected);
        EXPECT_LE(metrics.horizontalAdvance(lines.first()), c.width);
    }
    // The second of two lines is cut the same way.
    const QStringList two = ButtonCell::titleLines("Quarterly budget report of 2024", metrics,
                                                   metrics.horizontalAdvance("Quarterly "), 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.first(), "Quarterly");
    // How much fits beside the ellipsis varies with the font, so either whole-word cut is
    // accepted.
    EXPECT_TRUE(two.last() == "budget" + ellipsis || two.last() == "budget report" + ellipsis) << two.last().toStdString();
}

// A label cut to fit shows whole in the tooltip; a cell's own tooltip goes first.
TEST_F(ButtonMatrixTest, ACutLabelShowsWholeInTheTooltip)
{
    fill(0, 0, "A label much too long for one small cell");
    fill(0, 1, "Mail");
    ButtonCell* own = fill(0, 2, "Another label much too long for a cell");
    own->setToolTip("Its own words");
    // "Mail" fits its cell, so column 1 expects no tooltip at all.
    const struct
    {
        int column;
        QString tip;
    } cases[] = {{0, "A label much too long for one small cell"}, {1, ""}, {2, "Its own words"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const QPoint at = matrix.cellFrame(0, c.column).center();
        QHelpEvent help(QEvent::ToolTip, at, matrix.mapToGlobal(at));
        QApplication::sendEvent(&matrix, &help);
        // Reads the text only while a tooltip is up, so that no tooltip compares equal to the
        // empty string.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
        QToolTip::hideText();
        // Hiding need not take effect at once; without the wait, the next case could see this
        // one's tooltip.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }
}

// How many lines a cell gives its title depends on the room its template leaves.
TEST(ButtonTitleTest, TwoLinesOnlyWhereTheCellHasRoom)
{
    QWidget view;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    ButtonCell cell;
    cell.setFont(font);
    cell.setTransparent(false);
    cell.setTitle(QStringLiteral("someone@example.com"));
    cell.setImagePosition(ButtonCell::ImageAbove);
    cell.setImage(QImage(16, 16, QImage::Format_ARGB32));
    // Above the title, a 16-point image leaves room for two lines in a cell 60 high; the 32-point
    // image below leaves room for one.
    EXPECT_EQ(cell.shownTitle(QRect(0, 0, 80, 60), &view).size(), 2);
    cell.setImage(QImage(32, 32, QImage::Format_ARGB32));
    EXPECT_EQ(cell.shownTitle(QRect(0, 0, 80, 60), &view).size(), 1);
    cell.setTitle(QStringLiteral("Mail"));
    EXPECT_EQ(cell.shownTitle(QRect(0, 0, 80, 60), &view), QStringList{"Mail"});
}

} // namespace
