/*
 * Exercises the constants table through its window, the keypad and the files it reads and writes.
 * A test puts a shipped file in place, opens the table on it, acts by clicks, key presses or typed
 * cells, and then compares the table's entries, the keypad engine and the bytes on disk. Edits
 * reach the disk when the window closes, and they go to a user's copy that the next table loaded
 * prefers over the shipped file. The later suites run Constants and Conversions through the same
 * steps by way of a Constants pointer, including a cross-check by another plist reader and the
 * size limit.
 */
#include "Constants.h"
#include "ConstantsWindow.h"
#include "Conversions.h"
#include "KeypadFixture.h"
#include "TableFixture.h"
#include "LibraryPaths.h"
#include "NumberText.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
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
        // Keys are the row number, a space and the column letter: {{"a", "1"}, {"b", "2"}} becomes
        // "0 A" = a, "0 B" = 1, "1 A" = b and "1 B" = 2.
        map.insert(QString("%1 A").arg(r), rows[r].first);
        map.insert(QString("%1 B").arg(r), rows[r].second);
    }
    return map;
}

// A keypad whose constants outlet is a real table.
class ConstantsTable : public TableFixture<Constants> {
protected:
    // Scans from the top and gives the first row whose stored name matches exactly, or -1 when
    // none does.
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
        // Scrolling has to come before visualRect(), which gives viewport coordinates: the centre
        // of a row that is out of view would lie outside the area being clicked.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

TEST_F(ConstantsTable, ShippedFileHoldsWellFormedRowsWithKnownValues)
{
    openShipped();
    const QVariantMap map = table->dictionary();
    ASSERT_GE(table->rowCount(), 10);
    // Each row owns exactly two keys, so a leftover key or a row lacking its value makes the
    // counts differ.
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

    // The comparison below is exact, so the shipped text needs enough digits to parse to the very
    // same double as the literal or the M_ constant.
    struct Known { const char* name; double value; };
    for (const Known& k : {Known{"pi", M_PI}, Known{"e", M_E}, Known{"c", 299792458.0}, Known{"h", 6.62607015e-34},
                           Known{"NA", 6.02214076e23}, Known{"qe", 1.602176634e-19}, Known{"g", 9.80665}})
        EXPECT_EQ(table->constantNamed(k.name), k.value) << k.name;
}

TEST_F(ConstantsTable, GetPutsTheFullValueUnderEntryAndWritesNoTape)
{
    openShipped();
    // Leaves a multiplication pending with 2 as its first operand. The tape is then emptied, so
    // the later check sees only what Get itself would add.
    press("2 x");
    takeTape();
    clickRow(rowNamed("pi"));
    click(tableWindow->getButton());
    EXPECT_EQ(engine->cmdValue(), M_PI) << "the pending operation's operand";
    EXPECT_EQ(engine->curValue(), 2);
    EXPECT_EQ(display(), "3.14159265");
    EXPECT_EQ(takeTape(), "");
    // Completing the operation shows that the full value was used: 2 times pi displays 6.28318531,
    // whereas 2 times the displayed 3.14159265 would be 6.2831853.
    press("=");
    EXPECT_EQ(display(), "6.28318531");
}

TEST_F(ConstantsTable, ButtonsWithoutSelectionDoNothing)
{
    openWith(constantsFile({{"a", "1"}, {"b", "2"}}));
    press("7");
    // No row has been clicked since the table opened, so Get and Delete have nothing to act on and
    // must leave both the display and the rows alone.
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

// One run per keypad mode; the parameter holds the key that selects the mode and the texts
// expected in the value column.
class ConstantsInMode : public ConstantsTable, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ConstantsInMode, ValuesAreShownInTheKeypadsModeAndGetSendsTheStoredValue)
{
    openWith(constantsFile({{"byte", "255"}, {"pi", "3.14159265358979"}}));
    // The mode is switched after the table is open, so the cells must follow the keypad rather
    // than keep the form they had when loaded.
    press(GetParam().key);
    EXPECT_EQ(cell(0, 1), GetParam().byteText);
    EXPECT_EQ(cell(1, 1), GetParam().piText);
    EXPECT_EQ(cell(1, 0), "pi") << "names are shown as stored";

    clickRow(1);
    click(tableWindow->getButton());
    // Get takes the stored number, not the cell's text: in decimal mode the cell reads 3.141593,
    // yet the engine receives 3.14159265358979.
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
    // Going through hexadecimal and back to decimal leaves the table in a known mode with 255
    // readable, so the blank cell below can only come from the mode set next.
    press("hex dec");
    EXPECT_EQ(cell(0, 1), "255");
    // 9 belongs to none of the four modes. The value column turns blank while the name column,
    // which does not depend on the mode, still shows its text.
    table->setMode(9);
    EXPECT_EQ(cell(0, 1), "");
    EXPECT_EQ(cell(0, 0), "byte");
}

TEST_F(ConstantsTable, LookupByNameTakesTheFirstExactMatch)
{
    // Two rows share a name to show that the upper one wins, and two values are not plain numbers:
    // "abc" reads 0, while "12abc" reads its leading 12.
    openWith(constantsFile({{"Ratio", "1.5"}, {"Ratio", "2"}, {"word", "abc"}, {"lead", "12abc"}}));
    EXPECT_EQ(table->constantNamed("Ratio"), 1.5);
    // constantNamed() tells a missing name (nullopt) from an unreadable value (0). constant()
    // folds both into 0, so its callers cannot distinguish them. Case matters in either.
    EXPECT_EQ(table->constantNamed("ratio"), std::nullopt);
    EXPECT_EQ(table->constant("ratio"), 0.0);
    EXPECT_EQ(table->constantNamed("word"), 0.0) << "a value that is not a number reads 0";
    EXPECT_EQ(table->constantNamed("lead"), 12.0);
    EXPECT_EQ(table->constantNamed(""), std::nullopt);

    // The same table seen through the interface that scripts use; it must give the same answers,
    // with 0 for an unknown name.
    ScriptConstants* scripts = table.get();
    EXPECT_EQ(scripts->constant("Ratio"), 1.5);
    EXPECT_EQ(scripts->constant("none"), 0.0);
}

TEST_F(ConstantsTable, CellsAreEditedInPlaceAndStoredAsTyped)
{
    openWith(constantsFile({{"x", "1.23456789012345"}}));
    // The edit role returns the stored text, whereas the display role returns the rounded form.
    // Starting an edit from the latter would lose digits on commit.
    EXPECT_EQ(table->index(0, 1).data(Qt::EditRole).toString(), "1.23456789012345")
        << "the editor starts from every stored digit, not the rounded cell";

    typeIntoCell(0, 1, "42.5");
    // The rename takes effect at once: the lookup two lines down finds the row by its new name and
    // reads the value typed just before.
    typeIntoCell(0, 0, "answer");
    EXPECT_EQ(table->entry(0, 'B'), QVariant(QString("42.5")));
    EXPECT_EQ(table->constantNamed("answer"), 42.5);
    EXPECT_EQ(cell(0, 1), "42.5");

    // Not converted from the shown base: hexadecimal text later reads as a decimal number.
    press("hex");
    typeIntoCell(0, 1, "ff");
    EXPECT_EQ(table->entry(0, 'B'), QVariant(QString("ff")));
    // The stored "ff" is read as decimal text without leading digits, so Get sends 0 and not 255.
    clickRow(0);
    click(tableWindow->getButton());
    EXPECT_EQ(engine->getValue(), 0);

    // set() replaces the value of an existing row.
    table->set(0, 0.1);
    EXPECT_EQ(table->constantNamed("answer"), 0.1);
    // Row 5 does not exist in this one-row table, so the call is ignored and no row is created.
    table->set(5, 1);
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(ConstantsTable, AddAppendsDefaultsAndDeleteRenumbersTheRest)
{
    openWith(QVariantMap());
    click(tableWindow->addButton());
    // The first added row gets number 0 and the default texts, even though the table started from
    // an empty dictionary.
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "0"}}));

    // The rows all carry the name "Name", so each gets a value of its own; without that, the
    // checks could not tell which row was deleted.
    table->set(0, 1);
    click(tableWindow->addButton());
    table->set(1, 2);
    click(tableWindow->addButton());
    table->set(2, 3);
    clickRow(1);
    click(tableWindow->deleteButton());
    // With values 1, 2 and 3, deleting row 1 moves the last row's entries from "2 A" and "2 B" to
    // "1 A" and "1 B". Row numbers stay without gaps, which the count of two entries per row
    // relies on.
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "1"}, {"Name", "3"}}));
    EXPECT_EQ(tableWindow->tableView()->model()->rowCount(), 2);

    // Deleting the top row shifts the remaining one to number 0, so renumbering also works from
    // the start of the table.
    clickRow(0);
    click(tableWindow->deleteButton());
    EXPECT_EQ(table->dictionary(), constantsFile({{"Name", "3"}}));
}

TEST_F(ConstantsTable, ClosingTheWindowWritesTheUsersCopyForTheNextStart)
{
    openWith(constantsFile({{"a", "1"}, {"b", "2"}}));
    // Kept as bytes and not as a parsed table, so that even a rewrite with equal contents would
    // show up in the comparison after closing.
    const QByteArray shipped = TestEnvironment::readFile(shippedPath());
    click(tableWindow->addButton());
    typeIntoCell(2, 0, "tau");
    typeIntoCell(2, 1, "6.283185307179586");
    // A cell still being typed into when the window closes is kept too.
    typeIntoCell(0, 1, "10", false);
    // Closing first commits the editor left open in row 0, then saves. In the opposite order the
    // file would still hold "1" there instead of "10".
    tableWindow->close();

    const QVariantMap expected = constantsFile({{"a", "10"}, {"b", "2"}, {"tau", "6.283185307179586"}});
    EXPECT_EQ(table->dictionary(), expected);
    EXPECT_EQ(PropertyList::read(userPath()), QVariant(expected));
    EXPECT_EQ(TestEnvironment::readFile(shippedPath()), shipped) << "the shipped table is never rewritten";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

    // A second table on the same resources stands for the next start: it must choose the user's
    // copy over the shipped file.
    Constants again(resources.path());
    EXPECT_EQ(again.sourcePath(), userPath());
    EXPECT_EQ(again.rowCount(), 3);
    // The typed text 6.283185307179586 parses to exactly the double 2 * M_PI, so equality holds
    // without a tolerance.
    EXPECT_EQ(again.constantNamed("tau"), 2 * M_PI);
}

TEST_F(ConstantsTable, AnUnchangedTableIsNotCopied)
{
    openShipped();
    // Switching the mode, selecting a row and using Get do not count as changes, so closing has
    // nothing to save and no user's copy appears.
    press("hex");
    clickRow(0);
    click(tableWindow->getButton());
    tableWindow->close();
    EXPECT_FALSE(QFile::exists(userPath()));
    EXPECT_TRUE(alerts.isEmpty());
}

// Which file a table is read from: the user's copy when it holds a table, the shipped one otherwise.
struct SourceCase {
    const char* what;
    QByteArray userCopy;   // empty: none
    const char* firstName; // of row 0 afterwards
    bool fromUser;
};

class ConstantsSource : public ConstantsTable, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ConstantsSource, PrefersAUsableUserCopy)
{
    // The user's copy must be on disk before the table is opened, because the table settles on its
    // source while loading. Its folder is made first since opening a file does not create folders.
    if (!GetParam().userCopy.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(userPath()).absolutePath()));
        QFile file(userPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().userCopy);
    }
    openWith(constantsFile({{"shipped", "1"}}));
    EXPECT_EQ(table->entry(0, 'A'), QVariant(QString(GetParam().firstName)));
    // sourcePath() tells where the rows came from and filePath() where they will be saved. They
    // differ as long as the shipped file is the source.
    EXPECT_EQ(table->sourcePath(), GetParam().fromUser ? userPath() : shippedPath());
    EXPECT_EQ(table->filePath(), userPath()) << "edits always go to the user's copy";

    // An edit replaces even a damaged copy, which held nothing readable.
    click(tableWindow->addButton());
    tableWindow->close();
    EXPECT_TRUE(alerts.isEmpty());
    const std::optional<QVariant> written = PropertyList::read(userPath());
    ASSERT_TRUE(written);
    // The saved file holds the whole table and not just the new row: for UserCopy the names are
    // "mine" and then "Name", for the other cases "shipped" and then "Name".
    EXPECT_EQ(written->toMap().value("0 A"), QVariant(QString(GetParam().firstName)));
    EXPECT_EQ(written->toMap().value("1 A"), QVariant(QString("Name")));
}

// The final argument names each run after its what field, so a failure reads UserCopy or
// DamagedUserCopy rather than a bare index. Such names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Files, ConstantsSource, ::testing::Values(
    SourceCase{"NoUserCopy", {}, "shipped", false},
    SourceCase{"UserCopy", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A</key><string>mine</string>"
                           "<key>0 B</key><string>2</string></dict></plist>", "mine", true},
    SourceCase{"DamagedUserCopy", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A", "shipped", false},
    SourceCase{"UserCopyNotADictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "shipped",
               false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConstantsTable, AFailedWriteIsReportedAndTriedAgainAtTheNextClose)
{
    openWith(constantsFile({{"a", "1"}}));
    const QByteArray shipped = TestEnvironment::readFile(shippedPath());
    click(tableWindow->addButton());
    // A folder where the file should go: the atomic write cannot put the file in place.
    ASSERT_TRUE(QDir().mkpath(userPath()));
    tableWindow->close();
    // One alert that gives the path is expected, and the table keeps both its rows and its
    // modified flag, which is what lets a later close try again.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith("Warning: ")) << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(userPath())) << alerts[0].toStdString();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(table->isModified());
    EXPECT_EQ(TestEnvironment::readFile(shippedPath()), shipped);

    // With the folder out of the way the second close succeeds without a new edit. The alert count
    // staying at 1 shows that nothing further was reported.
    ASSERT_TRUE(QDir(userPath()).removeRecursively());
    tableWindow->show();
    tableWindow->close();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(PropertyList::read(userPath()), QVariant(constantsFile({{"a", "1"}, {"Name", "0"}})));
    EXPECT_FALSE(table->isModified());
}

TEST_F(ConstantsTable, AFolderThatCannotBeMadeIsReported)
{
    openWith(constantsFile({{"a", "1"}}));
    click(tableWindow->addButton());
    const QString support = QFileInfo(LibraryPaths::applicationSupport("Tallyo")).absolutePath();
    // The parent folder has to exist before the blocking file can be created in it. That file then
    // stands where a folder is needed, so the folder for the user's copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(support).absolutePath()));
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where "Application Support" should be
    blocker.close();
    tableWindow->close();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(userPath())) << alerts[0].toStdString();
}

struct DamagedCase {
    const char* what;
    QByteArray contents;   // empty: no file at all
};

// Covers the ways a shipped file can fail to give a table: absent, unreadable, cut off, or a valid
// plist of another kind.
class DamagedConstants : public ConstantsTable, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedConstants, GiveAnEmptyTableThatIsNeverWritten)
{
    if (!GetParam().contents.isEmpty()) {
        QFile file(shippedPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    open();
    press("7");
    // Without a table, adding, removing and getting have no effect. The 7 typed before must
    // survive get(0), which would otherwise replace it.
    EXPECT_FALSE(table->hasTable());
    EXPECT_EQ(table->sourcePath(), "");
    EXPECT_EQ(table->rowCount(), 0);
    click(tableWindow->addButton());
    EXPECT_EQ(table->rowCount(), 0);
    table->remove(0);
    table->get(0);
    EXPECT_EQ(display(), "7");
    EXPECT_EQ(table->constant("pi"), 0.0);

    tableWindow->close();
    EXPECT_TRUE(alerts.isEmpty());
    // In the "missing" case contents is empty, and reading the absent file gives empty bytes as
    // well, so one comparison serves both situations.
    EXPECT_EQ(TestEnvironment::readFile(shippedPath()), GetParam().contents) << "left as it was";
    EXPECT_FALSE(QFile::exists(userPath()));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedConstants, ::testing::Values(
    DamagedCase{"missing", {}},
    DamagedCase{"garbage", "\x01\x02not a property list at all"},
    DamagedCase{"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A</key><string>pi"},
    DamagedCase{"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>pi</string></array></plist>"}),
    [](const auto& info) { return std::string(info.param.what); });

// Both tables through their windows: rows added, one deleted, cells edited, the window closed;
// the file is then read back by an independent plist reader and by a fresh table.
struct TableCase {
    const char* what;
    // True runs the case on Conversions with three columns, false on Constants with two.
    bool conversions;
    QList<QStringList> shipped;
    QList<QStringList> expected; // after: add two rows, edit the last, delete row 1
};

// GoogleTest finds this overload by the type's namespace and prints the short name for a case
// instead of dumping its raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

class TableFile : public ::testing::TestWithParam<TableCase> {
protected:
    static QVariantMap file(const QList<QStringList>& rows)
    {
        QVariantMap map;
        // The column letter comes from the position in the row, so one helper serves both tables:
        // rows[1][2] is stored under "1 C", and a two-column row stops at B.
        for (int r = 0; r < rows.size(); ++r)
            for (int i = 0; i < rows[r].size(); ++i)
                map.insert(QString("%1 %2").arg(r).arg(QChar('A' + i)), rows[r][i]);
        return map;
    }

    // Both kinds are handled as Constants, so the test body is the same for either table; the
    // column count comes from the object.
    std::unique_ptr<Constants> load() const
    {
        if (GetParam().conversions)
            return std::make_unique<Conversions>(resources.path());
        return std::make_unique<Constants>(resources.path());
    }

    QString fileName() const { return GetParam().conversions ? "Conversions.plist" : "Constants.plist"; }

    // The file as Python's plistlib reads it: key -> [type name, value].
    static std::optional<QVariantMap> readWithPython(const QString& path)
    {
        const QString python = QStandardPaths::findExecutable("python3");
        // No interpreter gives nullopt, which the caller turns into a skip. Failures of a started
        // process are reported through the expectations below instead.
        if (python.isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(python, {"-c",
                               "import json, plistlib, sys\n"
                               "with open(sys.argv[1], 'rb') as f:\n"
                               "    d = plistlib.load(f)\n"
                               "print(json.dumps({k: [type(v).__name__, v] for k, v in d.items()}))\n",
                               path});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The script prints one JSON object, for example {"0 A": ["str", "pi"]}, so the type of
        // each value can be checked along with its text.
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object().toVariantMap();
    }

    QTemporaryDir resources;
};

TEST_P(TableFile, AddDeleteSaveAndReload)
{
    const TableCase& c = GetParam();
    // A user's copy left by an earlier test would be preferred over the file written below, so the
    // home is emptied before anything is loaded.
    TestEnvironment::freshHome();
    const QString shippedPath = QDir(resources.path()).filePath(fileName());
    ASSERT_TRUE(PropertyList::write(file(c.shipped), shippedPath));
    const QByteArray shippedBytes = TestEnvironment::readFile(shippedPath);

    std::unique_ptr<Constants> table = load();
    QStringList alerts;
    {
        // The window works on the table through a plain pointer and its alert callback refers to
        // the list above, so both are declared first and outlive it.
        ConstantsWindow window(table.get());
        window.setAlert([&](QWidget*, const QString&, const QString& text) { alerts << text; });
        window.show();
        QTest::mouseClick(window.addButton(), Qt::LeftButton);
        QTest::mouseClick(window.addButton(), Qt::LeftButton);
        // For Constants, three shipped rows and two added ones make the last row 4. It is filled
        // in before the deletion, while that number still holds.
        const int last = table->rowCount() - 1;
        for (int column = 0; column < table->columnCount(); ++column)
            ASSERT_TRUE(table->setData(table->index(last, column), c.expected.last()[column]));
        QTableView* view = window.tableView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(table->index(1, 0)).center());
        // Removes shipped row 1 and moves the later rows up: pi, e, c, Name, tau becomes pi, c,
        // Name, tau.
        QTest::mouseClick(window.deleteButton(), Qt::LeftButton);
        window.close();
    }
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    const QString userPath = LibraryPaths::applicationSupport("Tallyo") + "/" + fileName();
    EXPECT_EQ(PropertyList::read(userPath), QVariant(file(c.expected)));
    EXPECT_EQ(TestEnvironment::readFile(shippedPath), shippedBytes);

    std::unique_ptr<Constants> again = load();
    ASSERT_EQ(again->rowCount(), c.expected.size());
    for (int r = 0; r < c.expected.size(); ++r)
        for (int column = 0; column < again->columnCount(); ++column)
            EXPECT_EQ(again->index(r, column).data(Qt::EditRole).toString(), c.expected[r][column]) << r << "," << column;

    // This comes last because a skip ends the test; the comparisons above have already run on
    // machines without Python.
    const std::optional<QVariantMap> python = readWithPython(userPath);
    if (!python)
        GTEST_SKIP() << "python3 is missing: the file was not cross-checked";
    QVariantMap expected;
    const QVariantMap written = file(c.expected);
    // The expected type is "str" for each entry, so even a factor such as 0 has to be stored as
    // text and not as a plist number.
    for (auto it = written.begin(); it != written.end(); ++it)
        expected.insert(it.key(), QVariantList{"str", it.value()});
    EXPECT_EQ(*python, expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableFile, ::testing::Values(
    TableCase{"Constants", false, {{"pi", "3.14159265358979"}, {"e", "2.718281828459045"}, {"c", "299792458"}},
              {{"pi", "3.14159265358979"}, {"c", "299792458"}, {"Name", "0"}, {"tau", "6.283185307179586"}}},
    TableCase{"Conversions", true, {{"in", "cm", "2.54"}, {"ft", "m", "0.3048"}},
              {{"in", "cm", "2.54"}, {"From", "To", "0"}, {"lb", "kg", "0.45359237"}}},
    // Text that XML must escape, and text beyond ASCII.
    TableCase{"MarkupAndUnicode", true, {{"µm", "m", "1e-6"}, {"x", "y", "2"}},
              {{"µm", "m", "1e-6"}, {"From", "To", "0"}, {"<&\"]]>", "m²", "1"}}}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace

// A table past its reader's bound would be set aside at the next start: a table that would make
// one is not written, naming the limit, and stays changed to be mended; the file stays as it was.
TEST(TableBounds, ATableIsWrittenUpToTheReadersBoundAndNoFurther)
{
    for (const bool conversions : {false, true}) {
        SCOPED_TRACE(conversions ? "Conversions" : "Constants");
        // Done per pass, so each table starts without a user's copy.
        TestEnvironment::freshHome();
        QTemporaryDir resources;
        const QString fileName = conversions ? "Conversions.plist" : "Constants.plist";
        ASSERT_TRUE(PropertyList::write(conversions ? QVariantMap{{"0 A", "a"}, {"0 B", "b"}, {"0 C", "1"}}
                                                    : QVariantMap{{"0 A", "a"}, {"0 B", "1"}},
                                        QDir(resources.path()).filePath(fileName)));
        auto load = [&]() -> std::unique_ptr<Constants> {
            if (conversions)
                return std::make_unique<Conversions>(resources.path());
            return std::make_unique<Constants>(resources.path());
        };
        std::unique_ptr<Constants> table = load();
        const QString path = table->filePath();
        ASSERT_TRUE(table->setData(table->index(0, 0), QString("x")));
        // Called directly, without a window, to save a file whose cell holds a single letter. Its
        // size gives the bytes taken by everything around that letter.
        ASSERT_TRUE(table->windowWillClose());
        // If the one-letter file has 300 bytes, 299 of them are fixed, so kMaxBytes - 299 letters
        // fill the file exactly to the bound. This works because x takes one byte and needs no
        // escaping.
        const qsizetype letters = 1 + PropertyList::kMaxBytes - QFileInfo(path).size();

        const QString longest(letters, QLatin1Char('x'));
        ASSERT_TRUE(table->setData(table->index(0, 0), longest));
        QString error;
        ASSERT_TRUE(table->windowWillClose(&error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(path).size(), PropertyList::kMaxBytes);
        // A file exactly at the bound must still be readable, so a fresh table is loaded from it.
        EXPECT_EQ(load()->entry(0, 'A'), QVariant(longest));
        const QByteArray written = TestEnvironment::readFile(path);

        // One more letter makes the file a single byte too long. The save is refused with an
        // error, the table stays modified and the file keeps its previous bytes.
        ASSERT_TRUE(table->setData(table->index(0, 0), longest + "x"));
        EXPECT_FALSE(table->windowWillClose(&error));
        EXPECT_TRUE(error.contains("more than the 64 MB")) << error.toStdString();
        EXPECT_TRUE(table->isModified());
        EXPECT_EQ(TestEnvironment::readFile(path), written);
    }
}
