/*
 * Tests the Knobber dockling's volume menu: which steps it offers, which ones it marks, and what a
 * choice does to the sound output and to the stored preferences. The fixture loads Knobber through
 * DocklingGlue, with a sound server, a Dock tile and a fresh home folder, and its helpers turn the
 * menu into plain records that the cases compare. Tests write preferences or volumes first and
 * then build a new menu, since the menu is where the effect shows. The last two tests do without
 * the fixture: one checks the volume conversion alone, the other runs Knobber with no sound server
 * to reach.
 */
#include "AudioService.h"
#include "CocoaTestSupport.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "Knobber.h"
#include "PulseServer.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace CocoaTestSupport;

namespace {

const QString kBundle = QStringLiteral(SUITE_PRODUCTS_DIR "/Knobber.dockling");

const PluginClassEntry kEntries[] = {{"Knobber", nullptr, []() -> QObject* { return new Knobber; }}};
// The 1 is the number of entries in kEntries and has to grow with it.
const PluginClassTable kTable = {kPluginAbiVersion, 1, kEntries};

// One menu line, header or step, reduced to what the tests compare.
struct Shown
{
    QString title;
    // The value stored in the step's action, which can differ from its title: with six levels the
    // step titled 4 has setting 8.
    double setting = 0;
    bool marked = false;
    bool enabled = true;
    int command = 0;
};

class KnobberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the preferences written below are stored under this home.
        home = TestEnvironment::freshHome();
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        audio = std::make_unique<AudioService>();
        ASSERT_TRUE(audio->isAvailable());
        tile = DockServer::instance().createTile();
        // Knobber is an older-build dockling: no warning window in these tests.
        UserDefaults::global().setInteger("SuiteSystemVersion", 0x1002);
        ASSERT_EQ(glue.init(tile, QUrl::fromLocalFile(kBundle).toEncoded().constData()), 0);
        knobber = static_cast<Knobber*>(glue.dockling());
        // Gives Knobber the same AudioService that the tests read and set, so both sides see the
        // same volumes.
        knobber->setAudio(audio.get());
    }
    // Google Test also runs this when an assertion in SetUp() has failed, so the tile may still be
    // 0 and glue may not have been started.
    void TearDown() override
    {
        glue.terminate();
        DockServer::instance().destroyTile(tile);
    }

    // The menu as the Dock gets it, with each entry's setting from the item behind its number.
    QList<Shown> menu()
    {
        QList<Shown> shown;
        const QVariantList description = glue.menuDescription();
        QList<QPointer<QAction>> items;
        // Builds the menu a second time to get at the actions, because the description carries no
        // settings. The two builds have to list their entries in the same order for the numbers to
        // match.
        DocklingGlue::buildMenu(knobber->menu().get(), items);
        for (const QVariant& value : description) {
            const QVariantMap entry = value.toMap();
            Shown one{entry.value("name").toString(), 0, entry.value("mark").toInt() == 2, entry.value("enabled").toBool(),
                      entry.value("command").toInt()};
            // Command numbers start at 1, so command 1 belongs to items.at(0). A number outside
            // the list leaves the setting at 0.
            if (one.command > 0 && one.command <= items.size())
                one.setting = items.at(one.command - 1)->data().toDouble();
            shown.append(one);
        }
        return shown;
    }
    static QStringList titles(const QList<Shown>& entries)
    {
        QStringList result;
        for (const Shown& entry : entries)
            result.append(entry.title);
        return result;
    }
    static QStringList marked(const QList<Shown>& entries)
    {
        QStringList result;
        for (const Shown& entry : entries)
            if (entry.marked)
                result.append(entry.title);
        return result;
    }
    // Finds the step by section as well as title, because both sections use the same titles: "
    // 5" occurs under Alert Volume and under System Volume. Disabled entries are taken as headers,
    // and each one switches inSection on or off. A title that is not found fails the test without
    // sending a command.
    void choose(const QString& section, const QString& title)
    {
        const QList<Shown> entries = menu();
        bool inSection = false;
        for (const Shown& entry : entries) {
            if (!entry.enabled)
                inSection = entry.title == section;
            else if (inSection && entry.title == title) {
                glue.doMenuCommand(entry.command);
                return;
            }
        }
        ADD_FAILURE() << "no " << title.toStdString() << " in " << section.toStdString();
    }
    // Either value may be an empty QVariant, which the cases use for a level count that is not
    // set.
    void setLevels(const QVariant& system, const QVariant& alert)
    {
        UserDefaults domain(Knobber::kDomain);
        domain.setObject(Knobber::kSystemLevelsKey, system);
        domain.setObject(Knobber::kAlertLevelsKey, alert);
    }
    // Reads the file itself and not a UserDefaults object, so the tests see what really reached
    // the disk. A file that cannot be read gives an empty map.
    QVariantMap globalDomain() const
    {
        const std::optional<QVariant> root = PropertyList::read(home + "/Library/Preferences/.GlobalPreferences.plist");
        return root ? root->toMap() : QVariantMap();
    }

    QString home;
    // Declared before audio, so it is running when SetUp() creates the service and is destroyed
    // after it.
    PulseServer server;
    std::unique_ptr<AudioService> audio;
    DocklingGlue glue{DocklingGlue::Build::Older, &kTable};
    Knobber* knobber = nullptr;
    int32_t tile = 0;
};

QStringList section(const QString& header, const QStringList& steps) { return QStringList{header} + steps; }

struct LevelsCase
{
    const char* what;
    QVariant system;
    QVariant alert;
    QStringList titles;
};

TEST_F(KnobberTest, TheLevelCountsShapeTheSections)
{
    // Holds ten titles; the eleventh step is the bottom one, added per section because it is
    // called Mute for alerts and Min for the system.
    const QStringList eleven = {"    Max", "    9", "    8", "    7", "    6", "    5", "    4", "    3", "    2", "    1"};
    // The expected titles fix how a level count is read. Fractions are cut off, so 3.7 gives three
    // steps and -0.5 counts as zero; zero or less hides the section. Unset values, text that is no
    // number, and the counts 1 and 12 give the full eleven steps. The alert section comes first.
    const std::vector<LevelsCase> cases = {
        {"no settings", {}, {}, section("Alert Volume", eleven + QStringList{"    Mute"}) + section("System Volume", eleven + QStringList{"    Min"})},
        {"two system levels", qint64(2), qint64(6),
         section("Alert Volume", {"    Max", "    4", "    3", "    2", "    1", "    Mute"}) + section("System Volume", {"    Max", "    Min"})},
        {"zero alert levels leave only the system section", {}, qint64(0),
         section("System Volume", eleven + QStringList{"    Min"})},
        {"negative system levels leave only the alert section", qint64(-4), 2.0,
         section("Alert Volume", {"    Max", "    Mute"})},
        {"both hidden", qint64(0), -0.5, {}},
        {"one and twelve", qint64(1), qint64(12),
         section("Alert Volume", eleven + QStringList{"    Mute"}) + section("System Volume", eleven + QStringList{"    Min"})},
        {"text that is no number", "many", 3.7,
         section("Alert Volume", {"    Max", "    1", "    Mute"}) + section("System Volume", eleven + QStringList{"    Min"})},
    };
    for (const LevelsCase& c : cases) {
        SCOPED_TRACE(c.what);
        setLevels(c.system, c.alert);
        const QList<Shown> entries = menu();
        EXPECT_EQ(titles(entries), c.titles);
        // The case with both sections hidden has no first entry to look at.
        if (!entries.isEmpty())
            EXPECT_FALSE(entries.first().enabled) << "the section header cannot be chosen";
    }

    // The settings of each step: six levels give 10, 8, 6, 4, 2 and the bottom step.
    setLevels(qint64(6), qint64(6));
    QList<double> settings;
    // Headers are disabled and have no step setting, so they are left out.
    for (const Shown& entry : menu())
        if (entry.enabled)
            settings.append(entry.setting);
    EXPECT_EQ(settings, (QList<double>{10, 8, 6, 4, 2, 0, 10, 8, 6, 4, 2, -1}));
}

struct MarkCase
{
    const char* what;
    qint64 levels;
    double volume;
    double alertVolume;
    QStringList marked; // alert's first
};

TEST_F(KnobberTest, TheMarksFollowTheOutputsVolumes)
{
    // A volume between two steps marks the lower one: with six levels the steps lie 2 apart, so
    // 0.7 and 0.75 stand for 7 and 7.5 and both mark the step of setting 6, titled 3. The
    // exception is a quiet but audible volume: 0.12 is 1.2, below the lowest numbered step, yet it
    // marks that step and not Mute or Min. Volumes above 1.0 mark Max.
    const std::vector<MarkCase> cases = {
        {"halfway", 11, 0.5, 0.5, {"    5", "    5"}},
        {"full and silent", 11, 1.0, 0.0, {"    Mute", "    Max"}},
        {"between two steps", 6, 0.7, 0.75, {"    3", "    3"}},
        {"barely audible", 6, 0.12, 0.12, {"    1", "    1"}},
        {"silent system", 11, 0.0, 0.95, {"    9", "    Min"}},
        {"above full", 11, 1.5, 1.0, {"    Max", "    Max"}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        setLevels(c.levels, c.levels);
        ASSERT_TRUE(audio->setVolume(c.volume));
        ASSERT_TRUE(audio->setAlertVolume(c.alertVolume));
        EXPECT_EQ(marked(menu()), c.marked);
    }
}

struct ChoiceCase
{
    const char* section;
    const char* title;
    double volume;           // what the output is set to
    const char* key;         // what is recorded in the global domain
    QVariant recorded;
};

TEST_F(KnobberTest, AChoiceSetsTheVolumeRecordsItAndIsMarkedNextTime)
{
    // The output volume and the recorded value differ on purpose in these cases. Setting 3 plays
    // at 3 * 26 = 78 of 256, about 0.305, but is recorded as 0.3. Min plays at 1/256, so it is not
    // quite silent, and is recorded as 0. The system volume is recorded as a list of two equal
    // numbers, the alert volume as a single number.
    const std::vector<ChoiceCase> cases = {
        {"System Volume", "    3", 78 / 256.0, "com.apple.sound.output.volume", QVariantList{0.3, 0.3}},
        {"System Volume", "    Max", 1.0, "com.apple.sound.output.volume", QVariantList{1.0, 1.0}},
        {"System Volume", "    Min", 1 / 256.0, "com.apple.sound.output.volume", QVariantList{0.0, 0.0}},
        {"Alert Volume", "    Max", 1.0, "com.apple.sound.beep.volume", 1.0},
        {"Alert Volume", "    7", 182 / 256.0, "com.apple.sound.beep.volume", 0.7},
        {"Alert Volume", "    Mute", 0.0, "com.apple.sound.beep.volume", 0.0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + c.title);
        choose(c.section, c.title);
        const bool system = QString(c.section) == "System Volume";
        // The tolerance is far below one unit of 1/256, about 0.0039, so a volume of plain 0.3 in
        // place of 78/256 would fail.
        EXPECT_NEAR(system ? audio->volume() : audio->alertVolume(), c.volume, 1e-4);
        const QVariant recorded = globalDomain().value(c.key);
        // The type of the expected value tells the two recorded shapes apart.
        if (c.recorded.typeId() == QMetaType::QVariantList) {
            ASSERT_EQ(recorded.toList().size(), 2);
            EXPECT_NEAR(recorded.toList().at(0).toDouble(), c.recorded.toList().at(0).toDouble(), 1e-12);
            EXPECT_NEAR(recorded.toList().at(1).toDouble(), c.recorded.toList().at(1).toDouble(), 1e-12);
        } else {
            EXPECT_NEAR(recorded.toDouble(), c.recorded.toDouble(), 1e-12);
        }
        // The next menu marks what was chosen in its section.
        const QList<Shown> entries = menu();
        // The alert section comes first, so the system header's position cuts the menu in two.
        // Without the cut, the other section's mark would be compared too.
        const qsizetype systemStart = titles(entries).indexOf("System Volume");
        const QList<Shown> part = system ? entries.mid(systemStart) : entries.mid(0, systemStart);
        EXPECT_EQ(marked(part), QStringList{c.title});
    }
}

TEST_F(KnobberTest, OnlyItsOwnKeysOfTheGlobalDomainAreWritten)
{
    UserDefaults::global().setObject("AppleLanguages", QVariantList{"en"});
    // Makes Knobber build its menu before the other program's change, so that anything it had kept
    // from then would be out of date when it writes.
    menu();
    // Another program changes the global domain after Knobber read it.
    UserDefaults elsewhere(UserDefaults::globalDomain());
    elsewhere.setObject("AppleLanguages", QVariantList{"de", "en"});
    elsewhere.setInteger("Theirs", 42);
    choose("Alert Volume", "    5");
    choose("System Volume", "    2");
    const QVariantMap stored = globalDomain();
    // The newer list must survive; writing back the whole domain as it was read earlier would
    // restore the old one.
    EXPECT_EQ(stored.value("AppleLanguages"), QVariant(QVariantList{"de", "en"}));
    EXPECT_EQ(stored.value("Theirs"), QVariant(qint64(42)));
    EXPECT_NEAR(stored.value("com.apple.sound.beep.volume").toDouble(), 0.5, 1e-12);
    EXPECT_EQ(stored.value("com.apple.sound.output.volume").toList().size(), 2);
    EXPECT_EQ(stored.value("SuiteSystemVersion"), QVariant(qint64(0x1002)));
    // The five are the two volume keys, the two keys written by the test and the version number
    // from SetUp(). A larger count means that Knobber left an extra key behind.
    EXPECT_EQ(stored.size(), 5);
}

TEST(KnobberVolumes, SoundManagerVolumeForEachSetting)
{
    // The same 16-bit volume sits in the upper and the lower half. Settings 1 to 9 give 26 per
    // step, so 5 gives 130, which is 0x82. Setting 10 gives 0x100 and not 260, 0 gives silence,
    // and the values outside that range, -1 and 11, give the faintest volume, 1.
    const std::vector<std::pair<int, uint32_t>> cases = {
        {10, 0x01000100}, {9, 0x00EA00EA}, {5, 0x00820082}, {1, 0x001A001A}, {0, 0}, {-1, 0x00010001}, {11, 0x00010001}};
    for (const auto& [setting, volume] : cases)
        EXPECT_EQ(Knobber::volForSetting(setting), volume) << setting;
}

TEST(KnobberWithoutSound, TheMarksFollowTheRecordedSettings)
{
    const QString home = TestEnvironment::freshHome();
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points at a socket that does not exist in the new home, and does so before the AudioService
    // is created, so that the service finds no server.
    qputenv("PULSE_SERVER", "unix:" + home.toUtf8() + "/no-such-socket");
    // Declared before knobber, which is given its address, and therefore destroyed after it.
    AudioService silent;
    EXPECT_FALSE(silent.isAvailable());
    UserDefaults::global().setObject(Knobber::kOutputVolumeKey, QVariantList{0.42, 0.42});
    UserDefaults::global().setDouble(Knobber::kBeepVolumeKey, 0.9);
    Knobber knobber;
    knobber.setAudio(&silent);
    knobber.initWithBundle(nullptr, nullptr);
    // With no output to ask, the recorded values count in tenths: 0.42 is 4.2 and gives 4, 0.9
    // gives 9.
    EXPECT_EQ(knobber.currentSysVolume(), 4);
    EXPECT_EQ(knobber.currentAlertVolume(), 9);
    QList<QPointer<QAction>> items;
    const QVariantList description = DocklingGlue::buildMenu(knobber.menu().get(), items);
    QStringList marked;
    for (const QVariant& entry : description)
        if (entry.toMap().value("mark").toInt() == 2)
            marked.append(entry.toMap().value("name").toString());
    // The fresh home sets no level counts, so both sections have eleven steps and a title's number
    // equals its setting.
    EXPECT_EQ(marked, (QStringList{"    9", "    4"}));
    // Choosing still records the setting.
    for (QAction* item : items)
        if (item && item->text() == "    6" && item->data().toDouble() == 6.0) {
            emit item->triggered();
            // Both sections have a step titled 6. The alert section is built first, so stopping at
            // the first match chooses the alert step, whose key is checked below.
            break;
        }
    EXPECT_NEAR(UserDefaults::global().doubleForKey(Knobber::kBeepVolumeKey), 0.6, 1e-12);
    // A null value means the variable was not set before, which is different from set but empty.
    saved.isNull() ? qunsetenv("PULSE_SERVER") : qputenv("PULSE_SERVER", saved);
}

} // namespace
