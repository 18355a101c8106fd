/*
 * Each test gets a fresh home folder and works on the one settings file that UserDefaults keeps
 * for kDomain below it. Changes go through one instance; the result is then checked through a
 * second instance, through the bytes, or through onDisk(), which reads the property list without
 * UserDefaults. Failures are provoked with damaged files, paths that hold no file, full disks and
 * limits, and a Reports object counts what the user would be told. Several instances may share the
 * file, so many tests depend on when an instance reads it again. HOME, the application domain and
 * the damage reporter are process-wide and have to be put back by the test that changes them.
 */
#include "UserDefaults.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "DamagedFiles.h"
#include "HostileFiles.h"
#include "HostilePlists.h"
#include "PropertyList.h"
#include "TestEnvironment.h"
#include "WarningCollector.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <plist/plist.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace {

const QString kDomain = "org.example.Tallyo";

class UserDefaultsTest : public ::testing::Test
{
protected:
    // UserDefaults finds its file through HOME, so a new home means no settings. Tests with a
    // table of cases call this again for each row, to start it without files from the row before.
    void SetUp() override { home = TestEnvironment::freshHome(); }

    QString prefsFile() const { return home + "/Library/Preferences/" + kDomain + ".plist"; }
    // Gives an empty map both for a missing file and for one that can't be read, so an expected
    // empty map would not tell these apart.
    QVariantMap onDisk() const
    {
        const std::optional<QVariant> root = PropertyList::read(prefsFile());
        return root ? root->toMap() : QVariantMap();
    }
    // Writes straight over the path, as another program might, and not by atomic replacement. The
    // bytes are complete when the QFile closes at the end of the function. A failed open leaves
    // just this helper.
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(home + "/Library/Preferences");
        QFile file(prefsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // prefsFile() builds on this and not on HOME, so a test that moves HOME has to keep the two in
    // step.
    QString home;
};

TEST_F(UserDefaultsTest, ANewInstanceReadsBackWhatWasSet)
{
    // Whole seconds in UTC, so the comparison after reading back doesn't depend on fractions or on
    // the local time zone.
    const QDateTime stamp = QDateTime::fromString("2004-11-29T21:33:09Z", Qt::ISODate);
    {
        UserDefaults defaults(kDomain);
        EXPECT_EQ(defaults.path(), prefsFile());
        defaults.setBool("KLAutoSave", true);
        defaults.setInteger("Transparency", 73);
        defaults.setFloat("OffR", 0.76f);
        defaults.setDouble("Ratio", 1.0 / 3.0);
        defaults.setObject("Name", "Tallyo");
        defaults.setObject("KLDocsToOpen", QVariantMap{{"/home/u/One.kldock", "nope"}});
        defaults.setObject("Recent", QStringList{"a", "b"});
        defaults.setObject("Blob", QByteArray("\0\1\2", 3));
        defaults.setObject("Stamp", stamp);
        // Still in scope: what is on disk must already be complete.
        UserDefaults reader(kDomain);
        EXPECT_TRUE(reader.boolForKey("KLAutoSave"));
        EXPECT_EQ(reader.integerForKey("Transparency"), 73);
        // 0.76f has no exact value; widened to double it is 0.7599999904632568, and that is what
        // the file holds. Narrowed again it gives 0.76f, as the next line checks.
        EXPECT_EQ(reader.doubleForKey("OffR"), 0.7599999904632568);
        EXPECT_EQ(reader.floatForKey("OffR"), 0.76f);
        EXPECT_EQ(reader.doubleForKey("Ratio"), 1.0 / 3.0);
        EXPECT_EQ(reader.stringForKey("Name"), "Tallyo");
        EXPECT_EQ(reader.dictionaryForKey("KLDocsToOpen"), (QVariantMap{{"/home/u/One.kldock", "nope"}}));
        EXPECT_EQ(reader.arrayForKey("Recent"), (QVariantList{"a", "b"}));
        EXPECT_EQ(reader.objectForKey("Blob").toByteArray(), QByteArray("\0\1\2", 3));
        EXPECT_EQ(reader.objectForKey("Stamp").toDateTime(), stamp);
        // Integers come back as 64-bit and floats as double, whatever type was set, because a
        // property list has one integer and one real kind.
        EXPECT_EQ(reader.objectForKey("Transparency").typeId(), QMetaType::LongLong);
        EXPECT_EQ(reader.objectForKey("OffR").typeId(), QMetaType::Double);
    }
    EXPECT_TRUE(TestEnvironment::readFile(prefsFile()).startsWith("<?xml"));
    EXPECT_EQ(onDisk().size(), 9);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsFillGapsAndAreNeverWritten)
{
    // "NO" is text, so boolForKey() has to apply its reading of strings to registered values too.
    const QVariantMap registered{{"Floating", "NO"},  {"Transparency", 50}, {"BackR", 1.0},
                                 {"FrontR", 0.0},     {"OnR", 0.5},         {"OffR", 0.76f}};
    {
        UserDefaults defaults(kDomain);
        defaults.registerDefaults(registered);
        EXPECT_FALSE(defaults.boolForKey("Floating"));
        EXPECT_EQ(defaults.integerForKey("Transparency"), 50);
        EXPECT_EQ(defaults.floatForKey("BackR"), 1.0f);
        EXPECT_EQ(defaults.doubleForKey("OffR"), 0.7599999904632568);
        // Neither registering nor reading creates the file; the first set does.
        EXPECT_FALSE(QFile::exists(prefsFile()));

        defaults.setInteger("Transparency", 73);
        defaults.setBool("Floating", true);
        EXPECT_EQ(defaults.integerForKey("Transparency"), 73);
        EXPECT_TRUE(defaults.boolForKey("Floating"));
        EXPECT_EQ(defaults.doubleForKey("OnR"), 0.5);
        EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(73)}, {"Floating", true}}));

        // A later registration changes only the fallback.
        defaults.registerDefaults({{"OnR", 0.25}});
        EXPECT_EQ(defaults.doubleForKey("OnR"), 0.25);

        defaults.removeObjectForKey("Transparency");
        // The value 50 comes from the first registration, so the later one, which named OnR alone,
        // was merged into it and did not replace it.
        EXPECT_EQ(defaults.integerForKey("Transparency"), 50);
        EXPECT_EQ(onDisk(), (QVariantMap{{"Floating", true}}));
    }
    // This instance registered nothing. OnR is therefore missing, which shows that registered
    // values belong to an instance and did not slip into the file.
    UserDefaults unregistered(kDomain);
    EXPECT_FALSE(unregistered.objectForKey("OnR").isValid());
    EXPECT_TRUE(unregistered.boolForKey("Floating"));
}

// A value is held as it reads back from a property list, whatever way it is kept.
TEST_F(UserDefaultsTest, ValuesAreHeldAsAPropertyListReadsThemBack)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The list holds the ends of the integer range, reals that are hard to write as text, and
    // types that have to change: a plain int, a float, and an unsigned 2^63, which no signed
    // 64-bit integer can hold.
    const QVariant values[] = {
        true, false, qint64(0), qint64(-1), qint64(50), std::numeric_limits<qint64>::min(),
        std::numeric_limits<qint64>::max(), 0.0, -0.0, 0.5, double(0.76f), 1e308, -inf, inf,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::lowest(), 50, 0.76f, quint64(1) << 63, QStringLiteral("NO"),
        QStringLiteral("a\u0001b"), QByteArray("\0\1", 2), QVariantList{1.5, true}};
    UserDefaults defaults(kDomain);
    int index = 0;
    for (const QVariant& value : values) {
        // A key of its own each: a value equal to the one held (0 and -0.0) would keep that one.
        const QString key = QString::number(index++);
        const std::string shown = value.toString().toStdString() + " (" + value.typeName() + ")";
        // The expected value is made by converting to a property-list node and back, so the test
        // follows the converter instead of repeating its rules. The node is ours to free, and
        // readBack is used after that, so it must own its content.
        plist_t node = PropertyList::toPlist(value);
        ASSERT_NE(node, nullptr) << shown;
        const std::optional<QVariant> readBack = PropertyList::fromPlist(node);
        plist_free(node);
        ASSERT_TRUE(readBack) << shown;

        defaults.registerDefaults({{"registered" + key, value}});
        ASSERT_TRUE(defaults.setObject("set" + key, value)) << shown;
        // Registered and set values take different ways into the instance, and both have to end up
        // in the same form.
        for (const QVariant& held : {defaults.objectForKey("registered" + key), defaults.objectForKey("set" + key)}) {
            EXPECT_EQ(held.typeId(), readBack->typeId()) << shown;
            if (held.typeId() == QMetaType::Double) {
                const double a = held.toDouble(), b = readBack->toDouble();
                // Compared by bytes because NaN is unequal to itself and 0.0 equals -0.0, so ==
                // would fail on the one and miss a lost sign on the other.
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << shown;
            } else {
                EXPECT_EQ(held, *readBack) << shown;
            }
        }
    }
}

// One stored value with the answer of each reader. The float answer isn't listed, as the test
// derives it from asDouble.
struct ReadCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    QVariant stored; // invalid: nothing stored
    bool asBool;
    qint64 asInteger;
    double asDouble;
    QString asString; // null: no string form
};

class UserDefaultsReadAs : public UserDefaultsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(UserDefaultsReadAs, EveryReader)
{
    const ReadCase& c = GetParam();
    {
        UserDefaults writer(kDomain);
        // The Missing row stores nothing at all.
        if (c.stored.isValid()) {
            ASSERT_TRUE(writer.setObject("Key", c.stored));
        }
    }
    // A second instance, so the value has passed through the file and isn't the writer's own copy.
    UserDefaults defaults(kDomain);
    EXPECT_EQ(defaults.boolForKey("Key"), c.asBool);
    EXPECT_EQ(defaults.integerForKey("Key"), c.asInteger);
    EXPECT_EQ(defaults.doubleForKey("Key"), c.asDouble);
    EXPECT_EQ(defaults.floatForKey("Key"), float(c.asDouble));
    EXPECT_EQ(defaults.stringForKey("Key"), c.asString);
    // Qt treats a null and an empty QString as equal, so the line above can't tell "no string
    // form" from an empty string.
    EXPECT_EQ(defaults.stringForKey("Key").isNull(), c.asString.isNull());
}

// Numbers too large or too small for 64 bits are expected to stop at these ends and not wrap
// round.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Numbers in text are read from the start up to the first character that doesn't fit: "-12.9abc"
// gives -12 as integer and -12.9 as real. The integer reader stops at the point, so "3.5e2" is 3
// there and 350 as real. A stored real is true when it isn't zero, even -0.5 with integer 0,
// whereas the text "0.5" is false. Data and arrays convert to nothing, not even the bytes "YES".
INSTANTIATE_TEST_SUITE_P(
    Conversions, UserDefaultsReadAs,
    ::testing::Values(
        ReadCase{"Missing", QVariant(), false, 0, 0.0, QString()},
        ReadCase{"True", true, true, 1, 1.0, "1"},
        ReadCase{"False", false, false, 0, 0.0, "0"},
        ReadCase{"IntegerZero", 0, false, 0, 0.0, "0"},
        ReadCase{"IntegerNegative", -3, true, -3, -3.0, "-3"},
        ReadCase{"RealTruncated", 73.6, true, 73, 73.6, "73.6"},
        ReadCase{"RealNegativeFraction", -0.5, true, 0, -0.5, "-0.5"},
        ReadCase{"RealZero", 0.0, false, 0, 0.0, "0"},
        ReadCase{"RealTooBig", 1e300, true, kMax, 1e300, "1e+300"},
        ReadCase{"RealTooSmall", -1e300, true, kMin, -1e300, "-1e+300"},
        ReadCase{"StringNO", "NO", false, 0, 0.0, "NO"},
        ReadCase{"StringYES", "YES", true, 0, 0.0, "YES"},
        ReadCase{"StringLowerYes", "yes", true, 0, 0.0, "yes"},
        ReadCase{"StringTrue", "true", true, 0, 0.0, "true"},
        ReadCase{"StringFalse", "false", false, 0, 0.0, "false"},
        ReadCase{"StringEmpty", "", false, 0, 0.0, ""},
        ReadCase{"StringZero", "0", false, 0, 0.0, "0"},
        ReadCase{"StringPaddedNumber", "  +007", true, 7, 7.0, "  +007"},
        ReadCase{"StringNegativeReal", "-12.9abc", true, -12, -12.9, "-12.9abc"},
        ReadCase{"StringExponent", "3.5e2", true, 3, 350.0, "3.5e2"},
        ReadCase{"StringZeroFraction", "0.5", false, 0, 0.5, "0.5"},
        ReadCase{"StringHugeInteger", "99999999999999999999", true, kMax, 1e20, "99999999999999999999"},
        ReadCase{"StringHugeNegative", "-99999999999999999999", true, kMin, -1e20, "-99999999999999999999"},
        ReadCase{"StringInt64Min", "-9223372036854775808", true, kMin, -9223372036854775808.0, "-9223372036854775808"},
        ReadCase{"Data", QByteArray("YES"), false, 0, 0.0, QString()},
        ReadCase{"Array", QVariantList{1}, false, 0, 0.0, QString()}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The array and dictionary readers don't convert: a value of another kind reads as empty, the same
// as a missing key. The last two checks show that the right kind does come through.
TEST_F(UserDefaultsTest, KindedReadersGiveEmptyForOtherKinds)
{
    UserDefaults defaults(kDomain);
    defaults.setObject("Text", "x");
    defaults.setObject("List", QVariantList{"x"});
    defaults.setObject("Map", QVariantMap{{"x", 1}});
    EXPECT_TRUE(defaults.arrayForKey("Text").isEmpty());
    EXPECT_TRUE(defaults.arrayForKey("Map").isEmpty());
    EXPECT_TRUE(defaults.arrayForKey("Missing").isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey("List").isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey("Text").isEmpty());
    EXPECT_EQ(defaults.arrayForKey("List").size(), 1);
    EXPECT_EQ(defaults.dictionaryForKey("Map").size(), 1);
}

TEST_F(UserDefaultsTest, RemovingAndRefusedValues)
{
    UserDefaults defaults(kDomain);
    defaults.setInteger("A", 1);
    defaults.setInteger("B", 2);
    defaults.setInteger("C", 3);

    defaults.removeObjectForKey("A");
    // Setting an invalid QVariant is a removal and counts as success, unlike the refused values
    // below.
    EXPECT_TRUE(defaults.setObject("B", QVariant()));
    {
        WarningCollector collector;
        EXPECT_FALSE(defaults.setObject("C", QPoint(1, 2)));
        // The point sits inside a dictionary. The whole value is refused and no part of it is
        // stored, so D stays missing.
        EXPECT_FALSE(defaults.setObject("D", QVariantMap{{"x", QPoint()}}));
        EXPECT_EQ(collector.warnings().size(), 2);
    }
    EXPECT_FALSE(defaults.objectForKey("A").isValid());
    EXPECT_FALSE(defaults.objectForKey("B").isValid());
    EXPECT_FALSE(defaults.objectForKey("D").isValid());
    // A refused set leaves the earlier value in place, in memory and in the file.
    EXPECT_EQ(defaults.integerForKey("C"), 3);
    EXPECT_EQ(onDisk(), (QVariantMap{{"C", qint64(3)}}));
}

// Collects what DamagedFiles reports while it lives.
class Reports
{
public:
    // The reporter is one for the process and captures this object's address. Two Reports must not
    // overlap, since the first to go clears the reporter for both, and the object must not be
    // copied or moved.
    Reports() { DamagedFiles::setReporter([this](const QString& message) { messages << message; }); }
    // Takes the callback away before messages is destroyed, so a later report can't write into a
    // dead list.
    ~Reports() { DamagedFiles::setReporter(nullptr); }
    QStringList messages;
};

TEST_F(UserDefaultsTest, DamagedFilesAreSetAsideReportedOnceAndTheDefaultsUsed)
{
    // Both values differ from what the test expects afterwards, 50 and false, so anything rescued
    // from the truncated file would show.
    const QByteArray xml = *PropertyList::toXml(QVariantMap{{"Transparency", 73}, {"Floating", "YES"}});
    struct Case
    {
        QString name;
        QByteArray bytes;
    };
    QList<Case> cases = {
        {"truncated", xml.left(xml.size() / 2)},
        {"garbage", QByteArray(300, '\x01')},
        {"not a dictionary", *PropertyList::toXml(QVariantList{1, 2})},
    };
    for (const HostilePlists::Case& hostile : HostilePlists::all())
        cases.append({hostile.name, hostile.bytes});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SetUp();
        writeFile(c.bytes);
        // Has to exist before the instance, because the file is read and the report made during
        // construction.
        Reports reports;
        UserDefaults defaults(kDomain);
        defaults.registerDefaults({{"Transparency", 50}});
        EXPECT_EQ(defaults.integerForKey("Transparency"), 50);
        EXPECT_FALSE(defaults.boolForKey("Floating"));
        // The damaged file has been moved away and nothing is waiting to be written, so this
        // succeeds.
        EXPECT_TRUE(defaults.synchronize());

        // Kept for the user under a new name, untouched, and told once by name.
        const QStringList kept = QDir(home + "/Library/Preferences").entryList({kDomain + ".plist.damaged-*"});
        ASSERT_EQ(kept.size(), 1);
        // Byte for byte what was written, so setting aside is a move and not a repair.
        EXPECT_EQ(TestEnvironment::readFile(home + "/Library/Preferences/" + kept.first()), c.bytes);
        ASSERT_EQ(reports.messages.size(), 1);
        EXPECT_TRUE(reports.messages.first().contains(kept.first())) << reports.messages.first().toStdString();

        defaults.setBool("Floating", true);
        // The new file starts from nothing but this change. Neither the old content nor the
        // registered 50 gets in.
        EXPECT_EQ(onDisk(), (QVariantMap{{"Floating", true}}));
        EXPECT_EQ(reports.messages.size(), 1);
    }
}

TEST_F(UserDefaultsTest, ASetAsideFileIsNeverOverwritten)
{
    Reports reports;
    for (int i = 0; i < 3; ++i) {
        writeFile("damaged " + QByteArray::number(i));
        // Constructing the instance is enough to set the file aside. The three rounds follow each
        // other at once, so a name built from the time alone could repeat.
        UserDefaults defaults(kDomain);
    }
    QStringList kept = QDir(home + "/Library/Preferences").entryList({kDomain + ".plist.damaged-*"});
    EXPECT_EQ(kept.size(), 3);
    EXPECT_EQ(reports.messages.size(), 3);
    QStringList contents;
    for (const QString& name : kept)
        contents << TestEnvironment::readFile(home + "/Library/Preferences/" + name);
    // The names on disk need not sort in the order of writing, so the contents are sorted before
    // comparing.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"damaged 0", "damaged 1", "damaged 2"}));
}

// Something at the settings path that is no file (a link to nothing, a loop, a folder, a pipe, a
// device) is no damaged file to set aside, and no missing one to write: it is named to the user
// and left as it is, the defaults are used, and changes wait in memory until it is gone.
TEST_F(UserDefaultsTest, APathHoldingNoFileIsReportedLeftAsItIsAndNeverWrittenOver)
{
    const QString relative = "Library/Preferences/" + kDomain + ".plist";
    const QString homes = home;
    QList<HostileFiles::Case> cases = HostileFiles::make(homes, relative);
    // HOME is cut from the case's path further down, which works for paths that end in relative;
    // /dev/zero is not one of them.
    cases.removeIf([](const HostileFiles::Case& c) { return c.path == "/dev/zero" || c.name.contains("sparse"); });
    // The target is taken relative to the link's own folder, so a link whose target is its own
    // name forms a loop.
    const auto linked = [&](const QString& name, const QString& target) {
        const QString path = homes + "/" + name + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile::link(target, path);
        cases.append({name, path});
    };
    linked("link to nothing", "gone.plist");
    linked("loop", kDomain + ".plist");
    linked("loop of two", "other.plist");
    // Closes the second loop: the settings path leads to other.plist, and that leads back.
    QFile::link(kDomain + ".plist", homes + "/loop of two/Library/Preferences/other.plist");

    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Drops the relative part and the slash before it: "/h/loop/" followed by relative becomes
        // "/h/loop".
        const QString caseHome = c.path.left(c.path.size() - relative.size() - 1);
        qputenv("HOME", QFile::encodeName(caseHome));
        struct stat before{};
        // lstat() looks at the link itself. stat() would follow it and fail for a loop or a link
        // to nothing.
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &before), 0);
        Reports reports;
        {
            UserDefaults defaults(kDomain);
            defaults.registerDefaults({{"Transparency", 50}});
            ASSERT_EQ(defaults.path(), c.path);
            EXPECT_EQ(defaults.integerForKey("Transparency"), 50);
            ASSERT_EQ(reports.messages.size(), 1);
            EXPECT_TRUE(reports.messages[0].contains(c.path)) << reports.messages[0].toStdString();

            defaults.setBool("Floating", true);
            EXPECT_TRUE(defaults.boolForKey("Floating"));
            // The change is visible in memory and can't be written, and this is how the caller
            // learns of it.
            EXPECT_FALSE(defaults.synchronize());
        }
        struct stat after{};
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &after), 0);
        // The same inode and mode mean that nothing was renamed over the path and nothing was
        // changed in place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(QDir(QFileInfo(c.path).path()).entryList({"*.damaged-*"}).isEmpty());
        // Still the one message from loading, although a set, a synchronize and the destructor
        // have met the same obstacle since.
        EXPECT_EQ(reports.messages.size(), 1);
    }

    // Once it is gone, what was changed meanwhile is written. Links go first: they lead to others.
    std::reverse(cases.begin(), cases.end());
    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        qputenv("HOME", QFile::encodeName(c.path.left(c.path.size() - relative.size() - 1)));
        Reports reports;
        UserDefaults defaults(kDomain);
        // Set while the obstacle is still there, so the value is held in memory until
        // synchronize() below.
        defaults.setInteger("Transparency", 60);
        EXPECT_EQ(reports.messages.size(), 1);
        // isDir() follows links, so a link to a folder would pass as a folder. The second test
        // sends such a link to QFile::remove(), which takes the link and leaves its target.
        ASSERT_TRUE(QFileInfo(c.path).isDir() && !QFileInfo(c.path).isSymLink() ? QDir(c.path).removeRecursively()
                                                                                : QFile::remove(c.path));
        EXPECT_TRUE(defaults.synchronize());
        // Floating from the first loop isn't here: it was waiting in an instance that is gone.
        EXPECT_EQ(PropertyList::read(c.path).value_or(QVariant()).toMap(), (QVariantMap{{"Transparency", 60}}));
        EXPECT_EQ(reports.messages.size(), 1);
    }
    // Other tests read HOME too, so it goes back to the fixture's folder.
    qputenv("HOME", QFile::encodeName(home));
}

// Settings are read whole at start and written whole at each change: the file's bound holds
// for both, and a file past it is set aside as a damaged one is.
TEST_F(UserDefaultsTest, SettingsAreBoundedForReaderAndWriterAlike)
{
    const QString bound = BoundedFile::describeSize(UserDefaults::kMaxBytes);
    // The settings bound has to be the smaller one, or the property-list reader's own bound would
    // be met first and this test would measure that.
    ASSERT_LT(UserDefaults::kMaxBytes, PropertyList::kMaxBytes);
    Reports reports;
    UserDefaults defaults(kDomain);
    ASSERT_TRUE(defaults.setObject("Big", QString("x")));
    // Each further x adds one byte to the XML, so the size with one letter gives the number that
    // fills the bound. If the bound were 1000 and the file with one letter 240 bytes, letters
    // would be 761 and the file 240 + 760 = 1000.
    const qsizetype letters = 1 + UserDefaults::kMaxBytes - QFileInfo(prefsFile()).size();
    ASSERT_TRUE(defaults.setObject("Big", QString(letters, 'x')));
    EXPECT_EQ(QFileInfo(prefsFile()).size(), UserDefaults::kMaxBytes);
    EXPECT_EQ(UserDefaults(kDomain).stringForKey("Big").size(), letters);
    EXPECT_TRUE(reports.messages.isEmpty());

    const QByteArray written = TestEnvironment::readFile(prefsFile());
    // One letter more makes the file one byte too long. The set has to fail before anything is
    // written, which the comparison with the earlier bytes shows.
    EXPECT_FALSE(defaults.setObject("Big", QString(letters + 1, 'x')));
    EXPECT_EQ(TestEnvironment::readFile(prefsFile()), written);
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains("more than the " + bound)) << reports.messages[0].toStdString();

    // One byte more, made by someone else: kept aside, told, and the defaults used.
    writeFile(*PropertyList::toXml(QVariantMap{{"Big", QString(letters + 1, 'x')}}));
    ASSERT_EQ(QFileInfo(prefsFile()).size(), UserDefaults::kMaxBytes + 1);
    // A new instance is needed, as the first one has the old file in memory.
    UserDefaults reader(kDomain);
    EXPECT_FALSE(reader.objectForKey("Big").isValid());
    ASSERT_EQ(reports.messages.size(), 2);
    EXPECT_TRUE(reports.messages[1].contains(bound)) << reports.messages[1].toStdString();
    const QStringList kept = QDir(home + "/Library/Preferences").entryList({kDomain + ".plist.damaged-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(home + "/Library/Preferences/" + kept[0]).size(), UserDefaults::kMaxBytes + 1);
}

// A full disk: the old settings survive, the failure is told once, and a later change writes.
TEST_F(UserDefaultsTest, AFailedWriteKeepsTheOldFileIsReportedOnceAndRetried)
{
    // The comma expression creates the folder first and then yields the path, so the folder exists
    // by the time write() is called.
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Transparency", 73}}, (QDir().mkpath(home + "/Library/Preferences"), prefsFile())));
    const QByteArray old = TestEnvironment::readFile(prefsFile());
    Reports reports;
    UserDefaults defaults(kDomain);
    {
        // Makes the write step fail as long as this object lives. The instance outlives the block,
        // so the changes it couldn't write are still there afterwards.
        const AtomicFile::FaultForTesting full(AtomicFile::Step::Write);
        defaults.setInteger("Transparency", 10);
        defaults.setBool("Floating", true);
        EXPECT_FALSE(defaults.synchronize());
    }
    EXPECT_EQ(TestEnvironment::readFile(prefsFile()), old);
    ASSERT_EQ(reports.messages.size(), 1);
    // The report has to carry the system's own text for a full disk, so the expected text is taken
    // from strerror() and not spelt out.
    EXPECT_TRUE(reports.messages.first().contains(QString::fromLocal8Bit(strerror(ENOSPC))));

    defaults.setInteger("Order", 2);
    // Only Order was set after the fault, yet all three values are on disk: a successful write
    // takes the waiting changes along.
    EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(10)}, {"Floating", true}, {"Order", qint64(2)}}));
    EXPECT_EQ(reports.messages.size(), 1);
}

// A settings file its owner made read-only keeps its bytes; the change is kept in memory and
// reported once, and written once the file may be written again.
TEST_F(UserDefaultsTest, ASettingsFileItsOwnerMadeReadOnlyIsNotReplaced)
{
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Transparency", 73}}, (QDir().mkpath(home + "/Library/Preferences"), prefsFile())));
    const QByteArray old = TestEnvironment::readFile(prefsFile());
    // An atomic replacement needs write permission on the folder and not on the file, so this mode
    // alone wouldn't stop it. The bytes survive because the writer looks at the mode first.
    ASSERT_EQ(::chmod(QFile::encodeName(prefsFile()).constData(), 0444), 0);
    Reports reports;
    UserDefaults defaults(kDomain);
    defaults.setInteger("Transparency", 10);
    EXPECT_FALSE(defaults.synchronize());
    // A second change against the same obstacle, which must not bring a second report.
    defaults.setInteger("Order", 2);
    EXPECT_EQ(TestEnvironment::readFile(prefsFile()), old);
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages.first().contains("read-only")) << reports.messages.first().toStdString();
    EXPECT_EQ(defaults.integerForKey("Transparency"), 10);

    ASSERT_EQ(::chmod(QFile::encodeName(prefsFile()).constData(), 0644), 0);
    // A set tries to write again by itself, without synchronize(), and takes Transparency along.
    defaults.setInteger("Order", 3);
    EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(10)}, {"Order", qint64(3)}}));
}

TEST_F(UserDefaultsTest, AFullFileSystemKeepsTheOldSettings)
{
    TestEnvironment::SmallFileSystem disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    qputenv("HOME", disk.path().toLocal8Bit());
    // Keeps prefsFile() and the HOME seen by UserDefaults on the same small disk.
    home = disk.path();
    ASSERT_TRUE(QDir().mkpath(home + "/Library/Preferences"));
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Transparency", 73}}, prefsFile()));
    const QByteArray old = TestEnvironment::readFile(prefsFile());
    // Filled after the old settings are in place, so the next write lacks the room.
    ASSERT_TRUE(disk.fill());
    Reports reports;
    {
        UserDefaults defaults(kDomain);
        defaults.setObject("Notes", QString(100000, 'n'));
        EXPECT_FALSE(defaults.synchronize());
    }
    EXPECT_EQ(TestEnvironment::readFile(prefsFile()), old);
    EXPECT_EQ(reports.messages.size(), 1);
    // Points HOME away from the small file system before disk goes out of scope.
    TestEnvironment::freshHome();
}

TEST_F(UserDefaultsTest, SynchronizePicksUpOtherWritersAndKeepsEveryonesChanges)
{
    UserDefaults first(kDomain);
    UserDefaults second(kDomain);

    second.setInteger("FromSecond", 2);
    // An instance answers from memory, so another one's write stays unseen until it synchronizes
    // or sets something.
    EXPECT_FALSE(first.objectForKey("FromSecond").isValid());
    EXPECT_TRUE(first.synchronize());
    EXPECT_EQ(first.integerForKey("FromSecond"), 2);

    // Each set re-reads a changed file first, so neither writer drops the other's key.
    second.setInteger("Shared", 2);
    // first has not synchronized since Shared was written. Writing its own memory would lose that
    // key; all three are found below.
    first.setInteger("FromFirst", 1);
    EXPECT_EQ(onDisk(), (QVariantMap{{"FromFirst", qint64(1)}, {"FromSecond", qint64(2)}, {"Shared", qint64(2)}}));

    second.removeObjectForKey("FromSecond");
    first.synchronize();
    // Reading again also drops keys that are gone from the file. Merging in just the new ones
    // would keep this one alive.
    EXPECT_FALSE(first.objectForKey("FromSecond").isValid());

    // A replacement by anyone else is seen too.
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Edited", "by hand"}}, prefsFile()));
    second.synchronize();
    EXPECT_EQ(second.stringForKey("Edited"), "by hand");
    EXPECT_FALSE(second.objectForKey("Shared").isValid());
}

TEST_F(UserDefaultsTest, SettingWhatTheFileHoldsWritesNothing)
{
    UserDefaults defaults(kDomain);
    defaults.setInteger("Count", 3);
    defaults.setObject("Name", QString("Tallyo"));
    // The inode stands for the file's identity: a write by replacement changes it, even when the
    // bytes are the same.
    const auto fileIdentity = [this] {
        struct stat info{};
        ::stat(QFile::encodeName(prefsFile()).constData(), &info);
        return info.st_ino;
    };
    const auto before = fileIdentity();

    // The same values (an atomic write would give the file a new inode), and a removal of nothing.
    defaults.setInteger("Count", 3);
    defaults.setObject("Name", QString("Tallyo"));
    defaults.removeObjectForKey("Absent");
    EXPECT_EQ(fileIdentity(), before);

    // The same number as another kind is a change, and so is a value another program replaced.
    defaults.setDouble("Count", 3.0);
    // 3 and 3.0 are equal as numbers, so the test for "nothing changed" has to look at the kind as
    // well.
    EXPECT_EQ(onDisk().value("Count").metaType(), QMetaType::fromType<double>());
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Count", 3.0}, {"Name", "Other"}}, prefsFile()));
    // The instance still has "Tallyo" in memory from before. Compared with that, the set would
    // look needless; compared with the file, it has to write.
    defaults.setObject("Name", QString("Tallyo"));
    EXPECT_EQ(onDisk().value("Name").toString(), "Tallyo");
}

TEST_F(UserDefaultsTest, FailedWritesArePendingUntilTheyCanBeWritten)
{
    // A plain file where the Preferences folder should be makes every write fail.
    QDir().mkpath(home + "/Library");
    const QString blocker = home + "/Library/Preferences";
    // Opening for writing creates the empty file, and the temporary QFile closes it at once.
    QFile(blocker).open(QIODevice::WriteOnly);

    {
        WarningCollector collector;
        UserDefaults defaults(kDomain);
        defaults.setInteger("Transparency", 73);
        EXPECT_EQ(defaults.integerForKey("Transparency"), 73);
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_GE(collector.warnings().size(), 1);

        ASSERT_TRUE(QFile::remove(blocker));
        // The folder doesn't exist at this point, so the writer has to create it along with the
        // file.
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(73)}}));
    }

    QFile::remove(prefsFile());
    // rmdir() removes empty folders only, which is why the settings file goes first. Then the
    // blocking file takes the folder's place again.
    QDir().rmdir(blocker);
    QFile(blocker).open(QIODevice::WriteOnly);
    {
        WarningCollector collector;
        UserDefaults defaults(kDomain);
        // This write fails against the blocking file. With the file removed below and no further
        // call made, the value can reach the disk from the destructor alone.
        defaults.setBool("Floating", true);
        ASSERT_TRUE(QFile::remove(blocker));
    } // the destructor writes what is still pending
    EXPECT_EQ(onDisk(), (QVariantMap{{"Floating", true}}));
}

// Depth 0 is already one empty list, so the result holds depth + 1 lists within each other.
QVariant nestedLists(int depth)
{
    QVariant value = QVariantList();
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

// Written, a file past its reader's bounds would be set aside at the next start with every other
// setting in it: such a change is refused before anything is written, and told naming the limit.
// (Each of the limits is met exactly in PropertyListBoundsTest; nesting is the cheapest here.)
TEST_F(UserDefaultsTest, AChangeTheFileCannotHoldIsRefusedAndTheFileKept)
{
    // fits is the deepest value that can be written and past is one level deeper, which pins the
    // limit from both sides.
    struct Case
    {
        const char* name;
        QVariant fits;
        QVariant past;
        const char* limit;
    } cases[] = {
        // Under the root dictionary and its <plist> element.
        {"nesting", nestedLists(509), nestedLists(510), "512 deep"},
        {"nesting in a dictionary", QVariantMap{{"in", nestedLists(508)}}, QVariantMap{{"in", nestedLists(509)}}, "512 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Reports reports;
        UserDefaults defaults(kDomain);
        defaults.setInteger("Kept", 1);
        // Sets the value that has to survive the refusal, in the file and in the instance.
        EXPECT_TRUE(defaults.setObject("Big", c.fits));
        const QByteArray written = TestEnvironment::readFile(prefsFile());
        EXPECT_TRUE(reports.messages.isEmpty());

        EXPECT_FALSE(defaults.setObject("Big", c.past));
        EXPECT_EQ(TestEnvironment::readFile(prefsFile()), written);
        ASSERT_EQ(reports.messages.size(), 1);
        EXPECT_TRUE(reports.messages[0].contains(c.limit)) << reports.messages[0].toStdString();
        EXPECT_TRUE(defaults.objectForKey("Big") == c.fits) << "the instance holds what the file holds";

        // A caller that tells the person itself is handed the reason instead.
        QString refusal;
        // Passing a string for the reason moves the message there, so the number of reports stays
        // at 1.
        EXPECT_FALSE(defaults.setObject("Big", c.past, &refusal));
        EXPECT_TRUE(refusal.contains(c.limit)) << refusal.toStdString();
        EXPECT_EQ(reports.messages.size(), 1);

        // The refused value must not stay behind as a waiting change, or this write would fail
        // with it.
        defaults.setInteger("Kept", 3);
        UserDefaults reader(kDomain);
        EXPECT_TRUE(reader.objectForKey("Big") == c.fits);
        EXPECT_EQ(reader.integerForKey("Kept"), 3);
        EXPECT_TRUE(QDir(home + "/Library/Preferences").entryList({"*.damaged-*"}).isEmpty());
    }
}

TEST_F(UserDefaultsTest, StandardFollowsTheApplicationDomainAndHome)
{
    UserDefaults::setApplicationDomain(kDomain);
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(standard.domain(), kDomain);
    EXPECT_EQ(standard.path(), prefsFile());
    standard.registerDefaults({{"Floating", "NO"}});
    standard.setInteger("Transparency", 60);
    EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(60)}}));

    const QString otherHome = TestEnvironment::freshHome();
    // The new home is set first, because changing the domain makes the shared instance work out
    // its path again.
    UserDefaults::setApplicationDomain("org.example.Other");
    // The same object is turned to the new domain, so references taken earlier remain valid and
    // show the new settings.
    EXPECT_EQ(&UserDefaults::standard(), &standard);
    EXPECT_EQ(standard.path(), otherHome + "/Library/Preferences/org.example.Other.plist");
    EXPECT_FALSE(standard.objectForKey("Transparency").isValid());
    EXPECT_FALSE(standard.boolForKey("Floating"));
    // The domain is process-wide, so it must not stay on this test's name.
    UserDefaults::setApplicationDomain(QString());
}

} // namespace

TEST_F(UserDefaultsTest, ABatchWritesItsChangesTogetherWhenTheOutermostEnds)
{
    UserDefaults defaults(kDomain);
    {
        // Both batches refer to the same instance. They have to end before it does, which the
        // block ensures.
        UserDefaults::Batch outer(defaults);
        defaults.setInteger("Transparency", 73);
        {
            UserDefaults::Batch inner(defaults);
            defaults.setBool("Floating", true);
        }
        // The inner batch has ended here and the outer one is still open, so two changes are
        // waiting and there is no file.
        EXPECT_FALSE(QFile::exists(prefsFile())) << "an inner batch does not write";
        EXPECT_EQ(defaults.integerForKey("Transparency"), 73) << "the instance sees its own changes";
    }
    EXPECT_EQ(onDisk(), (QVariantMap{{"Transparency", qint64(73)}, {"Floating", true}}));
    defaults.setInteger("Transparency", 50);
    EXPECT_EQ(onDisk().value("Transparency"), qint64(50)) << "outside a batch every change is written";
}

TEST_F(UserDefaultsTest, StandardSearchesItsDomainThenTheGlobalDomainThenTheRegisteredDefaults)
{
    UserDefaults::setApplicationDomain(kDomain);
    UserDefaults& standard = UserDefaults::standard();
    // Shared is then given a value in each of the three places, from the last searched to the
    // first, so each new one has to hide the one before.
    standard.registerDefaults({{"Shared", "registered"}, {"OnlyRegistered", "registered"}});
    UserDefaults& global = UserDefaults::global();
    EXPECT_EQ(global.path(), home + "/Library/Preferences/.GlobalPreferences.plist");

    global.setObject("Shared", "global");
    // No synchronize is needed: standard sees at once what was set through the global instance.
    EXPECT_EQ(standard.stringForKey("Shared"), "global") << "the global domain comes before the registered defaults";
    standard.setObject("Shared", "own");
    EXPECT_EQ(standard.stringForKey("Shared"), "own") << "the program's domain comes first";
    EXPECT_EQ(standard.stringForKey("OnlyRegistered"), "registered");

    // A separate domain reads only its own file.
    UserDefaults other("org.example.Other");
    EXPECT_FALSE(other.objectForKey("Shared").isValid());

    // Writing one key of the global domain keeps what another writer put there meanwhile.
    UserDefaults elsewhere(UserDefaults::globalDomain());
    // Writes to the global file behind the back of global, which has not read it since. The next
    // set through global has to take Theirs in before it writes.
    elsewhere.setObject("Theirs", qint64(7));
    global.setDouble("Mine", 0.5);
    EXPECT_EQ(PropertyList::read(global.path())->toMap(),
              (QVariantMap{{"Shared", "global"}, {"Theirs", qint64(7)}, {"Mine", 0.5}}));
    // Values left in the global instance would come before the registered defaults in later
    // lookups through standard().
    global.removeObjectForKey("Shared");
    global.removeObjectForKey("Theirs");
    global.removeObjectForKey("Mine");
    UserDefaults::setApplicationDomain(QString());
}
