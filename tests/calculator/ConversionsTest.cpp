/*
 * Tests the conversions table, whose rows hold a source unit, a target unit and a factor. The
 * tests open it on a shipped or made-up file, edit it through its window, and use Get to multiply
 * what the keypad holds by the selected factor. They then check the keypad, tape, list or files,
 * with rows compared as the stored texts so that digits lost in a factor are noticed.
 */
#include "ConstantsWindow.h"
#include "Conversions.h"
#include "KeypadFixture.h"
#include "TableFixture.h"
#include "LibraryPaths.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

struct Row {
    QString from, to, factor;
    // Lets a test compare a whole row at once; the factor takes part as text, so "2.5" and "2.50"
    // are different.
    bool operator==(const Row&) const = default;
};

QVariantMap conversionsFile(const QList<Row>& rows)
{
    QVariantMap map;
    for (int r = 0; r < rows.size(); ++r) {
        // Three entries per row: {"in", "cm", "2.54"} as the first row gives "0 A" = in, "0 B" =
        // cm and "0 C" = 2.54.
        map.insert(QString("%1 A").arg(r), rows[r].from);
        map.insert(QString("%1 B").arg(r), rows[r].to);
        map.insert(QString("%1 C").arg(r), rows[r].factor);
    }
    return map;
}

class ConversionsTable : public TableFixture<Conversions> {
protected:
    Row row(int r) const
    {
        return {table->entry(r, 'A').toString(), table->entry(r, 'B').toString(), table->entry(r, 'C').toString()};
    }

    // Both units have to match, because a unit can appear in several rows: "in" is listed to "m"
    // and to "cm". Gives -1 when the pair is not there.
    int rowFor(const QString& from, const QString& to) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (row(r).from == from && row(r).to == to)
                return r;
        return -1;
    }

    void selectAndGet(int r)
    {
        // Stops a failed rowFor() lookup from being used as a row. A fatal assertion leaves only
        // this helper, so the calling test goes on to its next check.
        ASSERT_GE(r, 0);
        QTableView* view = tableWindow->tableView();
        view->scrollTo(table->index(r, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(table->index(r, 0)).center());
        QTest::mouseClick(tableWindow->getButton(), Qt::LeftButton);
    }
};

TEST_F(ConversionsTable, ShippedFileHoldsExactFactorsAndConsistentInverses)
{
    openShipped();
    const int rows = table->rowCount();
    ASSERT_GE(rows, 20);
    EXPECT_EQ(table->dictionary().size(), 3 * rows) << "no stray or missing entries";

    for (int r = 0; r < rows; ++r) {
        const Row x = row(r);
        bool complete = false;
        const double factor = x.factor.toDouble(&complete);
        EXPECT_TRUE(complete && factor > 0) << x.from.toStdString() << " -> " << x.to.toStdString();
        EXPECT_FALSE(x.from.isEmpty() || x.to.isEmpty()) << r;
        // A conversion listed both ways multiplies back to 1.
        const int back = rowFor(x.to, x.from);
        // Rows without a listed inverse are passed over. For in to cm and back, 2.54 times
        // 0.39370078740157477 must be 1 within 1e-15, which leaves room for rounding in the last
        // digits only.
        if (back >= 0) {
            EXPECT_NEAR(factor * row(back).factor.toDouble(), 1.0, 1e-15) << x.from.toStdString();
        }
    }

    struct Known { const char* from; const char* to; const char* factor; };
    for (const Known& k : {Known{"in", "m", "0.0254"}, Known{"in", "cm", "2.54"}, Known{"ft", "m", "0.3048"},
                           Known{"mi", "km", "1.609344"}, Known{"acre", "m²", "4046.8564224"},
                           Known{"US gal", "L", "3.785411784"}, Known{"lb", "kg", "0.45359237"},
                           Known{"mph", "km/h", "1.609344"}, Known{"cal", "J", "4.184"}}) {
        const int r = rowFor(k.from, k.to);
        ASSERT_GE(r, 0) << k.from << " -> " << k.to;
        // Compared as text, so the file has to spell the factor just like this; an equal number
        // written with extra zeros would not match.
        EXPECT_EQ(row(r).factor, k.factor);
    }
}

TEST_F(ConversionsTable, GetMultipliesTheKeypadValueAndWritesTheTapeLine)
{
    openShipped();
    // Enters 10 with recording on, so that Get's effect on the recorded statements can be checked
    // as well as its tape line.
    press("rec 1 0");
    takeTape();
    selectAndGet(rowFor("in", "cm"));
    EXPECT_EQ(display(), "25.4");
    // The tape prints the factor with six decimals, although the multiplication uses the stored
    // text.
    EXPECT_EQ(takeTape(), "\r10\rx 2.540000 = 25.4\r");
    EXPECT_EQ(recorder.statements, QStringList{":set(val,10)"});

    // The result is not rounded: the factor's full text is used.
    selectAndGet(rowFor("cm", "in"));
    // With the factor rounded to six decimals, 25.4 times 0.393701 would give 10.0000054, which
    // this exact comparison would reject.
    EXPECT_EQ(engine->getValue(), 25.4 * 0.39370078740157477);
}

TEST_F(ConversionsTable, GetInListModeMultipliesTheList)
{
    openWith(conversionsFile({{"in", "cm", "2.54"}}));
    press("list 3");
    takeTape();
    selectAndGet(0);
    // In list mode the factor goes to the list as a multiplication, and no tape line is written.
    EXPECT_EQ(list.operations(), QStringList{"multiplyList(2.54)"});
    EXPECT_EQ(takeTape(), "");
}

TEST_F(ConversionsTable, FactorsStayDecimalWhenTheKeypadSwitchesMode)
{
    openWith(conversionsFile({{"ft", "m", "0.3048"}, {"", "", "255"}}));
    // The constants table would show 255 in hexadecimal here; this table's value column ignores
    // the mode.
    press("hex");
    EXPECT_EQ(table->index(0, 2).data().toString(), "0.3048");
    EXPECT_EQ(table->index(1, 2).data().toString(), "255");
    EXPECT_EQ(table->index(0, 0).data().toString(), "ft");
    EXPECT_EQ(table->index(0, 1).data().toString(), "m");
}

TEST_F(ConversionsTable, ColumnsEditTheirOwnEntriesAndRowsRenumber)
{
    openWith(QVariantMap());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(tableWindow->addButton(), Qt::LeftButton);
    EXPECT_EQ(table->dictionary(),
              conversionsFile({{"From", "To", "0"}, {"From", "To", "0"}, {"From", "To", "0"}}));

    typeIntoCell(1, 0, "lb");
    typeIntoCell(1, 1, "kg");
    typeIntoCell(1, 2, "0.45359237");
    // Row 2 keeps its default units, so its factor is changed to make it recognisable once the
    // rows have moved.
    typeIntoCell(2, 2, "3");
    EXPECT_EQ(row(1), (Row{"lb", "kg", "0.45359237"}));

    QTableView* view = tableWindow->tableView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(table->index(0, 0)).center());
    QTest::mouseClick(tableWindow->deleteButton(), Qt::LeftButton);
    // Deleting row 0 moves rows 1 and 2 up by one with their three entries together.
    EXPECT_EQ(table->dictionary(), conversionsFile({{"lb", "kg", "0.45359237"}, {"From", "To", "3"}}));

    // Writes column C, where the constants table would write column B; the units stay as they
    // were.
    table->set(1, 4.5);
    EXPECT_EQ(row(1), (Row{"From", "To", "4.5"})) << "the factor is the row's value";
}

TEST_F(ConversionsTable, ClosingTheWindowWritesTheUsersCopy)
{
    openWith(conversionsFile({{"in", "cm", "2.54"}}));
    const QByteArray shipped = TestEnvironment::readFile(shippedPath());
    typeIntoCell(0, 2, "2.5");
    tableWindow->close();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(TestEnvironment::readFile(shippedPath()), shipped) << "the shipped table is never rewritten";
    EXPECT_EQ(PropertyList::read(userPath()), QVariant(conversionsFile({{"in", "cm", "2.5"}})));
    // A new table on the same resources has to pick up the saved copy, edited factor included,
    // instead of the shipped 2.54.
    Conversions again(resources.path());
    EXPECT_EQ(again.sourcePath(), userPath());
    ASSERT_EQ(again.rowCount(), 1);
    EXPECT_EQ(again.entry(0, 'C'), QVariant(QString("2.5")));
    EXPECT_EQ(again.index(0, 0).data().toString(), "in");
}

TEST_F(ConversionsTable, AFileThatIsNotADictionaryGivesAnEmptyTable)
{
    // A valid plist, but an array instead of a dictionary. The table stays empty, Add has no
    // effect, and closing writes neither file.
    openWith(QVariantList{"in", "cm", "2.54"});
    const QByteArray before = TestEnvironment::readFile(shippedPath());
    EXPECT_EQ(table->rowCount(), 0);
    QTest::mouseClick(tableWindow->addButton(), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
    tableWindow->close();
    EXPECT_EQ(TestEnvironment::readFile(shippedPath()), before);
    EXPECT_FALSE(QFile::exists(userPath()));
}

TEST_F(ConversionsTable, AUsersCopyOfTheConstantsIsNotTakenForTheConversions)
{
    // The folder is shared by both tables, so only the file name keeps their copies apart. With
    // just Constants.plist there, the conversions must come from the shipped file.
    ASSERT_TRUE(QDir().mkpath(LibraryPaths::applicationSupport("Tallyo")));
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"0 A", "pi"}, {"0 B", "3.14"}},
                                    LibraryPaths::applicationSupport("Tallyo") + "/Constants.plist"));
    openWith(conversionsFile({{"in", "cm", "2.54"}}));
    EXPECT_EQ(row(0), (Row{"in", "cm", "2.54"}));
    EXPECT_EQ(table->sourcePath(), shippedPath());
}

} // namespace
