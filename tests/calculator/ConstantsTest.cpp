#include "Constants.h"
#include "ConstantsWindow.h"
#include "KeypadFixture.h"
#include "NumberText.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

const QString shippedResources = QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Resources");

// The rows of a constants file, in order.
QVariantMap constantsFile(const QList<QPair<QString, QString>>& rows)
{
    QVariantMap map;
    for (int r = 0; r < rows.size(); ++r) {
        map.insert(QString("%1 A").arg(r), rows[r].first);
        map.insert(QString("%1 B").arg(r), rows[r].second);
    }
    return map;
}

// A keypad whose constants outlet is a real table, read from a temporary resources folder.
class ConstantsTable : public KeypadFixture {
protected:
    void TearDown() override
    {
        tableWindow.reset();
        table.reset();
        KeypadFixture::TearDown();
    }

    QString filePath() const { return QDir(folder.path()).filePath("Constants.plist"); }

    void openWith(const QVariant& contents)
    {
        ASSERT_TRUE(PropertyList::write(contents, filePath()));
        open();
    }

    void openShipped()
    {
        ASSERT_TRUE(QFile::copy(shippedResources + "/Constants.plist", filePath()));
        open();
    }

    void open()
    {
        table = std::make_unique<Constants>(folder.path());
        table->setCommandGatherer(engine);
        CommandGathererOutlets outlets = engine->outlets();
        outlets.constants = table.get();
        engine->setOutlets(outlets);
        tableWindow = std::make_unique<ConstantsWindow>(table.get());
        tableWindow->setAlert([this](QWidget*, const QString& title, const QString& text) {
            alerts << title + ": " + text;
        });
        tableWindow->show();
    }

    int rowNamed(const QString& name) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->entry(r, 'A') == name)
                return r;
        return -1;
    }

    QString cell(int row, int column) const { return table->index(row, column).data().toString(); }

    void clickRow(int row)
    {
        QTableView* view = tableWindow->tableView();
        const QModelIndex index = table->index(row, 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Opens the cell's editor with F2 and types into it; Return unless the edit is left open.
    void typeIntoCell(int row, int column, const QString& text, bool finish = true)
    {
        QTableView* view = tableWindow->tableView();
        const QModelIndex index = table->index(row, column);
        view->setCurrentIndex(index);
        QTest::keyClick(view, Qt::Key_F2);
        QWidget* editor = view->indexWidget(index);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        if (finish) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits from a queued call
        }
    }

    QTemporaryDir folder;
    std::unique_ptr<Constants> table;
    std::unique_ptr<ConstantsWindow> tableWindow;
    QStringList alerts;
};

TEST_F(ConstantsTable, ShippedFileHoldsWellFormedRowsWithKnownValues)
{
    openShipped();
    const QVariantMap map = table->dictionary();
    ASSERT_GE(table->rowCount(), 10);
    EXPECT_EQ(map.size(), 2 * table->rowCount()) << "no stray or missing entries";

    QSet<QString> names;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString name = map.value(QString("%1 A").arg(r)).toString();
        const QString value = map.value(QString("%1 B").arg(r)).toString();
        EXPECT_FALSE(name.isEmpty()) << r;
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " appears twice";
        names << name;
        bool complete = false;
        value.toDouble(&complete);
        EXPECT_TRUE(complete) << name.toStdString() << " = " << value.toStdString();
    }

    struct Known { const char* name; double value; };
    for (const Known& k : {Known{"pi", M_PI}, Known{"e", M_E}, Known{"c", 299792458.0}, Known{"h", 6.62607015e-34},
                           Known{"NA", 6.02214076e23}, Known{"qe", 1.602176634e-19}, Known{"g", 9.80665}})
        EXPECT_EQ(table->constantNamed(k.name), k.value) << k.name;
}

TEST_F(ConstantsTable, GetPutsTheFullValueUnderEntryAndWritesNoTape)
{
    openShipped();
    press("2 x");
    takeTape();
    clickRow(rowNamed("pi"));
    click(tableWindow->getButton());
    EXPECT_EQ(engine->cmdValue(), M_PI) << "the pending operation's operand";
    EXPECT_EQ(engine->curValue(), 2);
    EXPECT_EQ(display(), "3.14159265");
    EXPECT_EQ(takeTape(), "");
    press("=");
    EXPECT_EQ(display(), "6.28318531");
}

TEST_F(ConstantsTable, ButtonsWithoutSelectionDoNothing)
{
    openWith(constantsFile({{"a", "1"}, {"b", "2"}}));
    press("7");
    click(tableWindow->getButton());
    click(tableWindow->deleteButton());
    EXPECT_EQ(display(), "7");
    EXPECT_EQ(table->rowCount(), 2);
}

struct ModeCase {
    const char* key;
    QString byteText;   // how 255 is shown
    QString piText;     // how 3.14159265358979 is shown
};

class ConstantsInMode : public ConstantsTable, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ConstantsInMode, ValuesAreShownInTheKeypadsModeAndGetSendsTheStoredValue)
{
    openWith(constantsFile({{"byte", "255"}, {"pi", "3.14159265358979"}}));
    press(GetParam().key);
    EXPECT_EQ(cell(0, 1), GetParam().byteText);
    EXPECT_EQ(cell(1, 1), GetParam().piText);
    EXPECT_EQ(cell(1, 0), "pi") << "names are shown as stored";

    clickRow(1);
    click(tableWindow->getButton());
    EXPECT_EQ(engine->getValue(), 3.14159265358979);
    clickRow(0);
    click(tableWindow->getButton());
    EXPECT_EQ(engine->getValue(), 255);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConstantsInMode, ::testing::Values(
    // Decimal cells show the single-precision rounding.
    ModeCase{"dec", "255", "3.141593"},
    ModeCase{"hex", hexString(255), hexString(3.14159265358979)},
    ModeCase{"oct", octString(255), octString(3.14159265358979)},
    ModeCase{"bin", binString(255), binString(3.14159265358979)}));

TEST_F(ConstantsTable, ModeOutsideTheFourShowsEmptyValues)
{
    openWith(constantsFile({{"byte", "255"}}));
    press("hex dec");
    EXPECT_EQ(cell(0, 1), "255");
    table->setMode(9);
    EXPECT_EQ(cell(0, 1), "");
    EXPECT_EQ(cell(0, 0), "byte");
}

TEST_F(ConstantsTable, LookupByNameTakesTheFirstExactMatch)
{
    openWith(constantsFile({{"Ratio", "1.5"}, {"Ratio", "2"}, {"word", "abc"}, {"lead", "12abc"}}));
    EXPECT_EQ(table->constantNamed("Ratio"), 1.5);
    EXPECT_EQ(table->constantNamed("ratio"), std::nullopt);
    EXPECT_EQ(table->constant("ratio"), 0.0);
    EXPECT_EQ(table->constantNamed("word"), 0.0) << "a value that is not a number reads 0";
    EXPECT_EQ(table->constantNamed("lead"), 12.0);
    EXPECT_EQ(table->constantNamed(""), std::nullopt);

    ConstantsLookup* lookup = table.get();
    EXPECT_EQ(lookup->constantNamed("Ratio"), 1.5);
    ScriptConstants* scripts = table.get();
    EXPECT_EQ(scripts->constant("Ratio"), 1.5);
    EXPECT_EQ(scripts->constant("none"), 0.0);
}

TEST_F(ConstantsTable, CellsAreEditedInPlaceAndStoredAsTyped)
{
    openWith(constantsFile({{"x", "1.23456789012345"}}));
    EXPECT_EQ(table->index(0, 1).data(Qt::EditRole).toString(), "1.23456789012345")
        << "the editor starts from every stored digit, not the rounded cell";

    typeIntoCell(0, 1, "42.5");
    typeIntoCell(0, 0, "answer");
    EXPECT_EQ(table->entry(0, 'B'), QVariant(QString("42.5")));
    EXPECT_EQ(table->constantNamed("answer"), 42.5);
    EXPECT_EQ(cell(0, 1), "42.5");

    // Not converted from the shown base: hexadecimal text later reads as a decimal number.
    press("hex");
    typeIntoCell(0, 1, "ff");
    EXPECT_EQ(table->entry(0, 'B'), QVariant(QString("ff")));
    clickRow(0);
    click(tableWindow->getButton());
    EXPECT_EQ(engine->getValue(), 0);

    table->set(0, 0.1);
    EXPECT_EQ(table->constantNamed("answer"), 0.1);
    table->set(5, 1);
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(ConstantsTable, AddAppendsDefaultsAndDeleteRenumbersTheRest)
{
    openWith(QVariantMap());
    click(tableWindow->addButton());
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "0"}}));

    table->set(0, 1);
    click(tableWindow->addButton());
    table->set(1, 2);
    click(tableWindow->addButton());
    table->set(2, 3);
    clickRow(1);
    click(tableWindow->deleteButton());
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "1"}, {"Name", "3"}}));
    EXPECT_EQ(tableWindow->tableView()->model()->rowCount(), 2);

    clickRow(0);
    click(tableWindow->deleteButton());
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "3"}}));
}

TEST_F(ConstantsTable, ClosingTheWindowWritesTheTableForTheNextStart)
{
    openWith(constantsFile({{"a", "1"}, {"b", "2"}}));
    click(tableWindow->addButton());
    typeIntoCell(2, 0, "tau");
    typeIntoCell(2, 1, "6.283185307179586");
    // A cell still being typed into when the window closes is kept too.
    typeIntoCell(0, 1, "10", false);
    tableWindow->close();

    const QVariantMap expected = constantsFile({{"a", "10"}, {"b", "2"}, {"tau", "6.283185307179586"}});
    EXPECT_EQ(table->dictionary(), expected);
    EXPECT_EQ(PropertyList::read(filePath()), QVariant(expected));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

    Constants again(folder.path());
    EXPECT_EQ(again.rowCount(), 3);
    EXPECT_EQ(again.constantNamed("tau"), 2 * M_PI);
}

TEST_F(ConstantsTable, AFailedWriteBackIsReportedAndTheTableKept)
{
    openWith(constantsFile({{"a", "1"}}));
    click(tableWindow->addButton());
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    tableWindow->close();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith("Warning: ")) << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(filePath())) << alerts[0].toStdString();
    EXPECT_EQ(table->rowCount(), 2);
}

struct DamagedCase {
    const char* what;
    QByteArray contents;   // empty: no file at all
};

class DamagedConstants : public ConstantsTable, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedConstants, GiveAnEmptyTableThatIsNeverWritten)
{
    if (!GetParam().contents.isEmpty()) {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    open();
    press("7");
    EXPECT_FALSE(table->hasTable());
    EXPECT_EQ(table->rowCount(), 0);
    click(tableWindow->addButton());
    EXPECT_EQ(table->rowCount(), 0);
    table->remove(0);
    table->get(0);
    EXPECT_EQ(display(), "7");
    EXPECT_EQ(table->constant("pi"), 0.0);

    tableWindow->close();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(TestEnvironment::readFile(filePath()), GetParam().contents) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedConstants, ::testing::Values(
    DamagedCase{"missing", {}},
    DamagedCase{"garbage", "\x01\x02not a property list at all"},
    DamagedCase{"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A</key><string>pi"},
    DamagedCase{"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>pi</string></array></plist>"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
