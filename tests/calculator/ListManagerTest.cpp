/*
 * Tests the number list from a single entry up to its work with the keypad. OrderedNumber is
 * checked alone for text and comparison, ListFixture covers the model, sorting, selection and
 * editing without a keypad, and ListFiles adds a fake save panel and collected alerts for saving
 * and printing. The last tests use KeypadListFixture, where the engine tells the real list its
 * mode and the display supplies its numbers. Much of it turns on references: they are labels that
 * sorting and deleting leave alone, while a mode change or an edit rewrites them.
 */
#include "ListFixture.h"

#include "DocumentPrinter.h"
#include "FakeSavePanel.h"
#include "OrderedNumber.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <limits>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(OrderedNumber, TextFollowsItsOwnMode)
{
    // The digits setting is shared by the whole program and affects decimal text, so it is set
    // before comparing strings.
    setDigits(0);
    EXPECT_EQ(OrderedNumber(1.5, 1, modeType::dec, false).string(), "1.5");
    // Plain decimal text keeps six significant digits, so 1234567 is rounded and gets an exponent.
    EXPECT_EQ(OrderedNumber(1234567, 1, modeType::dec, false).string(), "1.23457e+06");
    EXPECT_EQ(OrderedNumber(10, 1, modeType::dec, true).string(), "1.000000e+01");
    EXPECT_EQ(OrderedNumber(255, 1, modeType::hex, false).string(), "FF");
    // The scientific flag is set here but has no effect on octal: 8 is 1 × 8 + 0, shown as 10.
    EXPECT_EQ(OrderedNumber(8, 1, modeType::oct, true).string(), "10");
    EXPECT_EQ(OrderedNumber(5, 1, modeType::bin, false).string(), "101");
    EXPECT_EQ(OrderedNumber(nan, 1, modeType::dec, false).string(), "nan");
}

TEST(OrderedNumber, Ordering)
{
    // The value order and the reference order are opposed on purpose: a comparison that read the
    // wrong field would return the wrong sign.
    const OrderedNumber one(1, 2, modeType::dec, false), two(2, 1, modeType::dec, false);
    const OrderedNumber notANumber(nan, 3, modeType::dec, false);
    EXPECT_EQ(one.compareNumbers(two), -1);
    EXPECT_EQ(two.compareNumbers(one), 1);
    EXPECT_EQ(one.compareNumbers(one), 0);
    // NaN is neither less nor greater than a number, so the comparison answers 0, as it does for
    // equal values.
    EXPECT_EQ(one.compareNumbers(notANumber), 0);
    EXPECT_EQ(one.compareItemRefs(two), 1);
    EXPECT_EQ(two.compareItemRefs(one), -1);
}

using ListModel = ListFixture;

TEST_F(ListModel, ShowsReferenceAndValueColumns)
{
    fill({1.5, 2});
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "Num");
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), "Val");
    EXPECT_EQ(list.data(list.index(1, 0)), QVariant(2));
    EXPECT_EQ(cell(0, 1), "1.5");
    EXPECT_TRUE(list.flags(list.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list.flags(list.index(0, 0)) & Qt::ItemIsEditable);
    // The view was given the list as its model and draws its rows.
    EXPECT_EQ(view->model(), &list);
    EXPECT_EQ(view->model()->rowCount(), 2);
}

TEST_F(ListModel, RedrawsInEveryModeAndRenumbers)
{
    fill({10, 3});
    listPanel->sortByColumn(ListManager::ValColumn);
    EXPECT_EQ(references(), (std::vector<int>{2, 1}));
    // The spy is attached after the sort, so it counts just the signals of the mode change.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    setMode(2);
    EXPECT_EQ(cell(1, 1), "A");
    // A mode change also numbers the rows anew from 1 in their current order, so the references 2,
    // 1 become 1, 2.
    EXPECT_EQ(references(), (std::vector<int>{1, 2}));
    EXPECT_EQ(changed.size(), 1);
    setMode(3);
    EXPECT_EQ(cell(1, 1), "12");
    setMode(4);
    EXPECT_EQ(cell(1, 1), "1010");
    setMode(1);
    sci->setChecked(true);
    // Ticking the box does not reach the list by itself; redraw() passes its state on.
    redraw();
    EXPECT_EQ(cell(1, 1), "1.000000e+01");
    // Sorting by reference now keeps the sorted order.
    listPanel->sortByColumn(ListManager::NumColumn);
    // With the old references this sort would bring back 10, 3; after renumbering, the sorted
    // order is the entry order.
    EXPECT_EQ(values(), (std::vector<double>{3, 10}));
}

TEST_F(ListModel, SetGrowsWithZerosAndItemAnswersZeroOutside)
{
    // Setting index 3 of an empty list adds three zeros before the 7, each with its own reference.
    list.set(3, 7);
    EXPECT_EQ(values(), (std::vector<double>{0, 0, 0, 7}));
    EXPECT_EQ(references(), (std::vector<int>{1, 2, 3, 4}));
    list.set(1, 5);
    EXPECT_EQ(values(), (std::vector<double>{0, 5, 0, 7}));
    // Index 4 equals the count, so one item is appended with no zeros between.
    list.set(4, 8);
    EXPECT_EQ(list.count(), 5);
    // A negative index is ignored without a message, unlike one that is too large.
    list.set(-1, 9);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.item(-1), 0.0);
    EXPECT_EQ(list.item(5), 0.0);
    EXPECT_EQ(list.item(3), 7.0);
    EXPECT_EQ(takeTape(), "");
}

TEST_F(ListModel, SetFarPastTheEndIsRefused)
{
    // Indexes start at 0, so kMaxItems is already one past the last place allowed. Refusing it
    // outright avoids filling an enormous gap with zeros.
    list.set(ListManager::kMaxItems, 1);
    list.set(std::numeric_limits<qint64>::max(), 1);
    EXPECT_EQ(list.count(), 0);
    // The message counts from 1. For the largest qint64 that position is one more than the type
    // can hold, so it must be printed without wrapping to a negative number.
    EXPECT_EQ(takeTape(), "\rList position 1000001 refused: the list holds at most 1000000 items.\r"
                          "\rList position 9223372036854775808 refused: the list holds at most 1000000 items.\r");
    list.set(ListManager::kMaxItems - 1, 2);
    EXPECT_EQ(list.count(), ListManager::kMaxItems);
    EXPECT_EQ(list.item(ListManager::kMaxItems - 1), 2.0);
}

TEST_F(ListModel, EditingAValueReadsTheCurrentMode)
{
    fill({2, 1});
    // After this sort row 1 holds reference 1, so row and reference differ and the renumbering by
    // an edit can be seen: the edited item gets reference 2.
    listPanel->sortByColumn(ListManager::ValColumn); // 1 (reference 2), 2 (reference 1)
    const int row = 1;
    ASSERT_EQ(list.item(row), 2);

    EXPECT_TRUE(list.setData(list.index(row, 1), "12.5"));
    EXPECT_EQ(list.item(row), 12.5);
    EXPECT_EQ(list.records()[row].refNumber(), row + 1);
    setMode(2);
    // The text is read in the list's current mode: FF is 15 × 16 + 15 = 255.
    EXPECT_TRUE(list.setData(list.index(row, 1), "FF"));
    EXPECT_EQ(cell(row, 1), "FF");
    EXPECT_EQ(list.item(row), 255);
    // The reference column takes no edits.
    EXPECT_FALSE(list.setData(list.index(row, 0), "9"));
    EXPECT_EQ(list.records()[row].refNumber(), row + 1);
    EXPECT_EQ(takeTape(), "");
}

TEST_F(ListModel, CommittingTheShownTextKeepsTheValue)
{
    list.set(0, 3.14159265);
    ASSERT_EQ(cell(0, 1), "3.14159");
    // Closing an editor without typing commits the rounded text. Reading it back would cut the
    // value to 3.14159, so unchanged text must leave the number alone.
    EXPECT_TRUE(list.setData(list.index(0, 1), cell(0, 1)));
    EXPECT_EQ(list.item(0), 3.14159265);
}

TEST_F(ListModel, SortByValueThenReferenceRestoresEntryOrder)
{
    fill({3, nan, 1, 2, 1});
    listPanel->sortByColumn(ListManager::ValColumn);
    // Both ones keep their entry order, references 3 and 5, and NaN goes last even though
    // compareNumbers() answers 0 for it.
    EXPECT_EQ(references(), (std::vector<int>{3, 5, 4, 1, 2}));
    EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 1);
    listPanel->sortByColumn(ListManager::NumColumn);
    EXPECT_EQ(references(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 0);
}

TEST_F(ListModel, SortReadsTheColumnWhoseHeaderWasClicked)
{
    fill({3, 1, 2});
    selectRow(0);
    listPanel->sortSelectedColumn(); // a row, not a column, is selected
    EXPECT_EQ(values(), (std::vector<double>{3, 1, 2}));

    QHeaderView* header = view->horizontalHeader();
    // The offset of 5 pixels lands inside the second section, clear of the border where a drag
    // would resize it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(listPanel->selectedColumn(), 1);
    EXPECT_EQ(listPanel->selectedRow(), -1);
    listPanel->sortSelectedColumn();
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 3}));

    // Selecting a row gives up the column.
    selectRow(2);
    EXPECT_EQ(listPanel->selectedColumn(), -1);
}

TEST_F(ListModel, SortKeepsTheSelectionOnItsItem)
{
    fill({3, 1, 2});
    selectRow(0);
    listPanel->sortByColumn(ListManager::ValColumn);
    // The 3 moves from row 0 to row 2, and the selection has to move with it, or a following
    // delete would take another item.
    EXPECT_EQ(listPanel->selectedRow(), 2);
}

TEST_F(ListModel, DeleteAndPutBackNeedASelectedRow)
{
    fill({1, 2});
    listPanel->deleteItem();
    EXPECT_EQ(list.count(), 2);
    selectRow(0);
    listPanel->deleteItem();
    EXPECT_EQ(values(), (std::vector<double>{2}));
    // The remaining item keeps reference 2; deleting does not close the gap.
    EXPECT_EQ(references(), (std::vector<int>{2}));
    EXPECT_EQ(takeTape(), "");
}

TEST_F(ListModel, ClearAlwaysWritesItsLine)
{
    // The list is still empty here, yet clearing it writes its line, so the tape shows two.
    list.clear();
    fill({1, 2});
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(takeTape(), "\rList cleared.\r\rList cleared.\r");
    QCoreApplication::processEvents(); // the view shows the tape's end at its next turn
    EXPECT_EQ(message->text(), "List cleared.");
}

// The list window's file and print actions.
class ListFiles : public ListFixture {
protected:
    ListFiles()
    {
        listPanel->setSavePanel(&panel);
        // Alerts are collected, as a real message box would wait for someone to close it.
        listPanel->setAlert([this](QWidget* parent, const QString&, const QString& text) {
            alerts << text;
            alertParent = parent;
        });
    }
    FakeSavePanel panel;
    QStringList alerts;
    QWidget* alertParent = nullptr;
};

QString unrtfText(const QString& path)
{
    QProcess unrtf;
    unrtf.start(QStandardPaths::findExecutable("unrtf"), {"--text", path});
    // Failures come back as text instead of stopping the test, so the caller's comparison fails
    // and prints the reason.
    if (!unrtf.waitForFinished(30000) || unrtf.exitStatus() != QProcess::NormalExit || unrtf.exitCode() != 0)
        return "unrtf failed";
    const QString out = QString::fromUtf8(unrtf.readAllStandardOutput());
    // unrtf puts a header before the body and ends it with a line of 17 dashes. With its newline
    // that makes the 18 characters skipped below.
    const qsizetype rule = out.indexOf("-----------------\n");
    return rule < 0 ? "no body in: " + out : out.mid(rule + 18);
}

TEST_F(ListFiles, SaveWritesReferenceTabValueLines)
{
    const QString path = TestEnvironment::freshHome() + "/list.rtf";
    panel.answer = path;
    fill({1.5, 2, -3});
    selectRow(1);
    listPanel->deleteItem();
    // Rows are separated by a carriage return with none after the last, and the deleted reference
    // 2 leaves a gap between 1 and 3.
    EXPECT_EQ(list.listText(), "1\t1.5\r3\t-3");

    listPanel->save();
    EXPECT_EQ(panel.lastFileType, "");
    EXPECT_EQ(panel.lastParent, &window);
    EXPECT_TRUE(alerts.isEmpty());
    const QByteArray rtf = TestEnvironment::readFile(path);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
    // Each separator becomes \par, so the last row runs straight into the closing brace.
    EXPECT_TRUE(rtf.contains("1\\tab 1.5\\par\n3\\tab -3}")) << rtf.constData();
    EXPECT_EQ(list.count(), 2); // saving keeps the list
    EXPECT_EQ(takeTape(), "");

    // The skip stands after the checks on the raw file, so those run even where unrtf is absent.
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    EXPECT_EQ(unrtfText(path).simplified(), "1 1.5 3 -3");
}

TEST_F(ListFiles, HexadecimalListSavesItsShownText)
{
    const QString path = TestEnvironment::freshHome() + "/hex";
    panel.answer = path;
    fill({255, 16});
    setMode(2);
    listPanel->save();
    EXPECT_TRUE(TestEnvironment::readFile(path).contains("1\\tab FF\\par\n2\\tab 10}"));
}

TEST_F(ListFiles, CancelWritesNothingAndFailureIsReported)
{
    const QString home = TestEnvironment::freshHome();
    fill({1});
    // The panel has no answer yet, which counts as a cancel; the run count shows that it was asked
    // all the same.
    listPanel->save();
    EXPECT_EQ(panel.runs, 1);
    // Hidden entries are included, so a temporary file left behind would be noticed too.
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());

    // The folder does not exist, so the file cannot be created and saving has to fail.
    panel.answer = home + "/missing folder/list.rtf";
    listPanel->save();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("list.rtf"));
    EXPECT_EQ(alertParent, &window);
}

TEST_F(ListFiles, PrintsTheTable)
{
    const QString path = TestEnvironment::freshHome() + "/list.pdf";
    PdfDocumentPrinter printer(path);
    listPanel->setPrinter(&printer);
    for (int i = 0; i < 60; ++i)
        list.set(i, i * 1.5);
    listPanel->print();
    const QByteArray pdf = TestEnvironment::readFile(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 1000);
    // The printer is a local object and the panel outlives it, so the pointer is withdrawn before
    // the printer goes.
    listPanel->setPrinter(nullptr);
}

// Taking and giving back the displayed number goes through the keypad.
using ListAndKeypad = KeypadListFixture;

TEST_F(ListAndKeypad, AddTakesTheDisplayInItsModeAndStartsANewEntry)
{
    press("1 0");
    numbers->addFromTextBox();
    EXPECT_EQ(takeTape(), "\r10 Added to list.\r");
    press("5");
    EXPECT_EQ(display(), "5"); // a new number, not 105

    press("hex clear F F");
    numbers->addFromTextBox();
    EXPECT_EQ(numbers->item(1), 255);
    // The first item was added as 10 in decimal. The switch to hexadecimal reaches the list
    // through the engine, so it now reads A.
    EXPECT_EQ(texts(), QStringList({"A", "FF"}));
    EXPECT_EQ(takeTape(), "\rSwitching to hexadecimal.\r\rCleared.\r\rFF Added to list.\r");

    press("dec sci clear 1 . 5");
    numbers->addFromTextBox();
    EXPECT_EQ(numbers->item(2), 1.5);
    EXPECT_EQ(texts().last(), "1.500000e+00");
}

TEST_F(ListAndKeypad, AddingAfterDeletingRepeatsAReference)
{
    for (const char* key : {"1", "2", "3"}) {
        press(key);
        numbers->addFromTextBox();
    }
    numbers->deleteItem(0);
    press("4");
    numbers->addFromTextBox();
    std::vector<int> references;
    for (const OrderedNumber& n : numbers->records())
        references.push_back(n.refNumber());
    // A new item gets the count plus one as its reference. After the deletion two items remain,
    // with references 2 and 3, so the next is 3 again; references cannot serve as unique keys.
    EXPECT_EQ(references, (std::vector<int>{2, 3, 3}));

    // The argument is a row, not a reference: row 1 holds the value 3.
    numbers->putInTextBox(1);
    EXPECT_EQ(display(), "3");
    EXPECT_EQ(engine->getValue(), 3);
    // The number put back acts as a full operand, as if it had been typed: 3 + 1 gives 4.
    press("+ 1 =");
    EXPECT_EQ(display(), "4");
}

} // namespace
