/*
 * Drives the list panel with mouse and key events against a real keypad engine and a real
 * ListManager, and checks the table, the display and the tape. Keys typed on the keypad become the
 * displayed number, and the Add button moves that number into the list, which is also the table's
 * model. Engine, list and panel point at one another, so the fixture wires them in one order and
 * takes them apart in another. Tape checks compare exact text, so a test drains earlier output
 * with takeTape() before the step it measures.
 */
#include "ListPanel.h"

#include "FakeSavePanel.h"
#include "KeypadFixture.h"
#include "ListManager.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// The list panel beside a real keypad window, as the drawer holds it.
class ListPanelTest : public KeypadFixture {
protected:
    void SetUp() override
    {
        // The base fixture must run first, because it supplies the engine and the window whose
        // tape the list shares.
        KeypadFixture::SetUp();
        realList = std::make_unique<ListManager>();
        realList->setCommandGatherer(engine);
        realList->setTape(window->tapeManager());
        engine->setList(realList.get());
        panel = std::make_unique<ListPanel>(realList.get(), engine);
        panel->resize(260, 420);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        table = panel->tableView();
        numbers = panel->listManager();
    }
    void TearDown() override
    {
        // The panel shows the list, so it goes first. The engine is then detached before the list
        // is freed, so the keypad teardown never sees a dangling list pointer.
        panel.reset();
        engine->setList(nullptr);
        KeypadFixture::TearDown();
        realList.reset();
    }

    void click(const QString& title)
    {
        QPushButton* button = panel->button(title);
        // A failed ASSERT returns from this helper alone; the calling test carries on after it.
        ASSERT_NE(button, nullptr) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString shown(int row, int column) const
    {
        return table->model()->data(table->model()->index(row, column)).toString();
    }
    QPoint cellCentre(int row, int column) const
    {
        // visualRect() gives viewport coordinates, which is why clickCell() sends its click to the
        // viewport and not to the table.
        return table->visualRect(table->model()->index(row, column)).center();
    }
    void clickCell(int row, int column)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    void addKeys(const QString& keys)
    {
        press(keys);
        click("Add");
    }

    std::unique_ptr<ListManager> realList;
    std::unique_ptr<ListPanel> panel;
    QTableView* table = nullptr;
    ListManager* numbers = nullptr;
};

TEST_F(ListPanelTest, TheKeypadReachesTheListThePanelShows)
{
    EXPECT_EQ(engine->list(), numbers);
    EXPECT_EQ(table->model(), numbers);
    // The panel only shows the list: the keypad keeps it when the panel goes.
    panel.reset();
    EXPECT_EQ(engine->list(), numbers);
    press("list 2 + 1 =");
    // List mode logs the operator against the empty list, hence {}, while the display works out 2
    // + 1 = 3 on its own line.
    EXPECT_EQ(takeTape(), "List +1 = {}\r + 1 = 3\r");
}

TEST_F(ListPanelTest, AddShowsTheDisplayedNumberInTheTable)
{
    addKeys("1 2");
    addKeys("3");
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(shown(0, 0), "1");
    EXPECT_EQ(shown(0, 1), "12");
    EXPECT_EQ(shown(1, 1), "3");
    EXPECT_EQ(takeTape(), "\r12 Added to list.\r\r3 Added to list.\r");

    // The mode change alone must redraw the stored 12 as C, with no edit to the list.
    press("hex");
    EXPECT_EQ(shown(0, 1), "C");
}

TEST_F(ListPanelTest, EditingACellReadsTheTextInTheCurrentMode)
{
    addKeys("7");
    press("hex");
    clickCell(0, 1);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = table->focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    // Selecting the whole text first makes the typed FF replace the old 7 instead of joining it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "FF");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from a queued call
    // FF is read as hexadecimal, 15 x 16 + 15 = 255; a decimal reading would fail.
    EXPECT_EQ(numbers->item(0), 255);
    EXPECT_EQ(shown(0, 1), "FF");

    // The reference column does not open an editor.
    clickCell(0, 0);
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(table->focusWidget()), nullptr);
}

TEST_F(ListPanelTest, RecallAndDeleteActOnTheClickedRow)
{
    addKeys("4");
    addKeys("5");
    addKeys("6");
    click("Recall");
    EXPECT_EQ(display(), "6"); // nothing selected: the display keeps its number

    clickCell(1, 1);
    click("Recall");
    EXPECT_EQ(display(), "5");
    EXPECT_EQ(engine->getValue(), 5);

    clickCell(0, 0);
    click("Delete");
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(shown(0, 1), "5");
    // The reference number stays with its entry: after the first row goes, 5 moves up to row 0 but
    // still carries reference 2.
    EXPECT_EQ(shown(0, 0), "2");
}

TEST_F(ListPanelTest, HeaderClickThenSortOrdersThatColumn)
{
    addKeys("3");
    addKeys("1");
    addKeys("2");
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    click("Sort");
    EXPECT_EQ(QStringList({shown(0, 1), shown(1, 1), shown(2, 1)}), QStringList({"1", "2", "3"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    click("Sort");
    // Sorting on the reference column brings back the order of entry, 3, 1, 2.
    EXPECT_EQ(QStringList({shown(0, 1), shown(1, 1), shown(2, 1)}), QStringList({"3", "1", "2"}));
}

TEST_F(ListPanelTest, StatisticsButtonsGoThroughTheKeypad)
{
    addKeys("1");
    addKeys("2");
    addKeys("6");
    takeTape();
    click("Mean");
    EXPECT_EQ(display(), "3");
    EXPECT_EQ(takeTape(), "\rCleared.\r\rAverage of {1, 2, 6} = 3\r");
    click("Sum");
    EXPECT_EQ(display(), "9");
    click("N");
    click("Prod");
    EXPECT_EQ(display(), "12");
    click("Median");
    click("Mode");
    click("Var");
    click("Dev");
    // Sample deviation: the mean is 3, the squared differences 4 + 1 + 9 = 14, divided by n - 1 =
    // 2 gives 7, and its root is 2.64575131.
    EXPECT_EQ(display(), "2.64575131");
    takeTape();
    click("Std");
    EXPECT_TRUE(takeTape().startsWith("\rCleared.\r\rNormalized {1, 2, 6} = {0.15"));
    EXPECT_EQ(display(), "0");
}

TEST_F(ListPanelTest, ListModeAppliesOperatorsToTheTable)
{
    addKeys("1");
    addKeys("2");
    press("list 5 x 3 =");
    // The operator and operand reach the entries too: 1 x 3 = 3 and 2 x 3 = 6, while the display
    // does 5 x 3 = 15.
    EXPECT_EQ(shown(0, 1), "3");
    EXPECT_EQ(shown(1, 1), "6");
    EXPECT_EQ(display(), "15");
}

TEST_F(ListPanelTest, ClearAndSaveButtons)
{
    const QString path = TestEnvironment::freshHome() + "/numbers.rtf";
    FakeSavePanel savePanel;
    savePanel.answer = path;
    panel->setSavePanel(&savePanel);
    addKeys("8");
    click("Save\u2026");
    EXPECT_EQ(savePanel.lastParent, panel.get());
    EXPECT_TRUE(TestEnvironment::readFile(path).contains("1\\tab 8}"));
    takeTape();
    click("Clear");
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(takeTape(), "\rList cleared.\r");
    // The fake lives on this test's stack and dies before TearDown, so the longer-lived panel must
    // let go of it here.
    panel->setSavePanel(nullptr);
}

} // namespace
