// A program may read its tables after its first window shows: a table read on first use is the
// table read at once, from the same files, with the same damaged copy set aside and reported.
#include "Constants.h"
#include "Conversions.h"
#include "DamagedFiles.h"
#include "KeypadWindow.h"
#include "PropertyList.h"
#include "TallyoApplication.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MakeTable = std::function<std::unique_ptr<Constants>(const QString& resources, const QString& user,
                                                           Constants::Reading reading)>;

// Pairs a table class with its file name and starter contents. Because make returns a Constants
// pointer for both kinds, the test can drive Conversions through the base class.
struct TableKind {
    const char* name;
    const char* fileName;
    MakeTable make;
    QVariantMap shipped;
};

const QList<TableKind>& tableKinds()
{
    static const QList<TableKind> kinds = {
        {"constants", "Constants.plist",
         [](const QString& resources, const QString& user, Constants::Reading reading) {
             return std::make_unique<Constants>(resources, user, nullptr, reading);
         },
         {{"0 A", "pi"}, {"0 B", "3.14159"}, {"1 A", "e"}, {"1 B", "2.71828"}}},
        {"conversions", "Conversions.plist",
         [](const QString& resources, const QString& user, Constants::Reading reading) -> std::unique_ptr<Constants> {
             return std::make_unique<Conversions>(resources, user, nullptr, reading);
         },
         {{"0 A", "in"}, {"0 B", "cm"}, {"0 C", "2.54"}}},
    };
    return kinds;
}

struct UserCopy {
    const char* name;
    QByteArray bytes; // empty: no user copy
};

// The readable copy fills columns A to C so that it also serves the conversions table. The damaged
// one stops inside a key and cannot be parsed, while the last one parses but has an array where a
// dictionary is needed.
const QList<UserCopy> userCopies = {
    {"none", {}},
    {"readable", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A</key><string>mine</string>"
                 "<key>0 B</key><string>2</string><key>0 C</key><string>3</string></dict></plist>"},
    {"damaged", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A"},
    {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
};

// One set of files: the shipped table and perhaps a user's copy.
struct Files {
    // Each object owns its two temporary folders, so a table that sets a damaged copy aside in one
    // cannot change what a table over another finds. userPath is set even when no copy is written,
    // so callers can test for the file either way.
    Files(const TableKind& kind, const UserCopy& copy)
    {
        EXPECT_TRUE(PropertyList::write(kind.shipped, QDir(resources.path()).filePath(kind.fileName)));
        userPath = QDir(user.path()).filePath(kind.fileName);
        if (!copy.bytes.isEmpty()) {
            QFile file(userPath);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(copy.bytes);
        }
    }
    QStringList damagedCopies() const { return QDir(user.path()).entryList({QStringLiteral("*.damaged-*")}); }

    QTemporaryDir resources;
    QTemporaryDir user;
    QString userPath;
};

// Collects reports for as long as it lives. A later object takes the reporter over from an earlier
// one, and either destructor leaves none installed. The lambda holds this object's address, so the
// object must not be copied or moved while installed.
struct Reports {
    Reports() { DamagedFiles::setReporter([this](const QString& message) { messages << message; }); }
    ~Reports() { DamagedFiles::setReporter(nullptr); }
    QStringList messages;
};

} // namespace

// Two table kinds with four user copies give eight rounds, each reading the same contents twice
// from separate folders.
TEST(TablesReadOnFirstUse, AreTheTablesReadAtOnce)
{
    for (const TableKind& kind : tableKinds()) {
        for (const UserCopy& copy : userCopies) {
            SCOPED_TRACE(std::string(kind.name) + ", user's copy " + copy.name);
            Files eagerFiles(kind, copy);
            Files lazyFiles(kind, copy);
            Reports eagerReports;
            const std::unique_ptr<Constants> eager =
                kind.make(eagerFiles.resources.path(), eagerFiles.user.path(), Constants::Reading::Now);
            // The next Reports takes over the reporter, so the eager table's messages are complete
            // at this point.
            const QStringList eagerMessages = eagerReports.messages;

            Reports lazyReports;
            const std::unique_ptr<Constants> lazy =
                kind.make(lazyFiles.resources.path(), lazyFiles.user.path(), Constants::Reading::OnFirstUse);
            // Construction alone must leave the disk untouched: a damaged copy still has its own
            // name here and is moved by the first use below.
            EXPECT_TRUE(lazyReports.messages.isEmpty()) << "nothing read yet";
            EXPECT_TRUE(lazyFiles.damagedCopies().isEmpty());
            EXPECT_EQ(QFile::exists(lazyFiles.userPath), !copy.bytes.isEmpty());

            // First use through the model, as a table window's view makes it.
            ASSERT_EQ(lazy->rowCount(), eager->rowCount());
            EXPECT_EQ(lazy->hasTable(), eager->hasTable());
            EXPECT_EQ(lazy->dictionary(), eager->dictionary());
            // The two tables read from different temporary folders, so full paths cannot match.
            // The file name and whether it lies in the user's folder are compared instead.
            EXPECT_EQ(QFileInfo(lazy->sourcePath()).fileName(), QFileInfo(eager->sourcePath()).fileName());
            EXPECT_EQ(lazy->sourcePath().startsWith(lazyFiles.user.path()),
                      eager->sourcePath().startsWith(eagerFiles.user.path()));
            for (int row = 0; row < eager->rowCount(); ++row)
                for (int column = 0; column < eager->columnCount(); ++column)
                    EXPECT_EQ(lazy->index(row, column).data(), eager->index(row, column).data());
            // Counts are compared rather than texts, because a report includes the name of the
            // set-aside file.
            EXPECT_EQ(lazyReports.messages.size(), eagerMessages.size());
            EXPECT_EQ(lazyFiles.damagedCopies().size(), eagerFiles.damagedCopies().size());
            EXPECT_EQ(QFile::exists(lazyFiles.userPath), QFile::exists(eagerFiles.userPath));
        }
    }
}

// Tallyo reads its tables once the keypad has been drawn, not before: a damaged user's copy is
// still set aside and reported at start, and the tables hold what the files hold.
TEST(TablesReadOnFirstUse, TallyoReadsThemOnceTheKeypadIsDrawn)
{
    const QString home = TestEnvironment::freshHome();
    const QString folder = Constants::userTablesFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString damaged = QDir(folder).filePath(QStringLiteral("Constants.plist"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0 A");
    }
    const QVariantMap mine = {{"0 A", "in"}, {"0 B", "cm"}, {"0 C", "2.54"}, {"1 A", "ft"}, {"1 B", "m"}, {"1 C", "0.3048"}};
    ASSERT_TRUE(PropertyList::write(mine, QDir(folder).filePath(QStringLiteral("Conversions.plist"))));

    // Declared before the application, so it is destroyed after it and the list is still there for
    // reports made while the application lives.
    Reports reports;
    TallyoApplication app;
    EXPECT_TRUE(QFile::exists(damaged)) << "read before the keypad shows";
    EXPECT_TRUE(reports.messages.isEmpty());
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window(), 20000));
    // The damaged file vanishing from its own name is the sign that the table was read. The wait
    // runs the event loop so that the deferred reading can happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(damaged); }, 20000)) << "not read once drawn";
    EXPECT_EQ(reports.messages.size(), 1) << reports.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Constants.plist.damaged-*")}).size(), 1);

    // By now the damaged copy has been renamed, so this table finds no user file and reads the
    // bundled one.
    const Constants eagerConstants(Constants::bundleResourcesFolder(), folder);
    EXPECT_EQ(app.constants()->dictionary(), eagerConstants.dictionary());
    EXPECT_EQ(app.conversions()->dictionary(), mine);
}
