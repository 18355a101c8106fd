/*
 * Runs the skin chooser against real folders, settings and icon registrations. The fixture lays
 * out good and bad skins beside a bundle copy, and the tests then start the object, open its
 * window with SelectSkin, pick rows and press buttons as a user would. Results are read back from
 * the widgets, the stored setting and the icon registry, which is shared by the whole process. A
 * test that needs a stored skin must write it before Init, where the setting is read.
 */
#include "CVolumeSkins.h"
#include "DistributedNotifications.h"
#include "HostileFiles.h"
#include "LoudbarSupport.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using carbon::fourCC;
using namespace LoudbarSupport;

// The object under test and the direct UserDefaults calls must use the same identifier, or the
// tests would look at other settings than the object does.
const QString kIdentifier = QStringLiteral("com.vintrel.dockling.volume");
// Has to match the creator the skins are registered under. With another one, the checks that
// expect no icon would pass without proving anything.
const carbon::FourCC kCreator = fourCC("VLDB");

// Bytes of a literal, zeros included.
template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N counts the closing zero, which is left out. Passing the length keeps zeros inside the
    // literal, where a plain const char* conversion would stop at the first.
    return QByteArray(literal, qsizetype(N - 1));
}

// Counts the skin-changed notices it posts (other programs on the bus may post the same name).
class CountingSkins : public CVolumeSkins
{
public:
    using CVolumeSkins::CVolumeSkins;
    void NotifySkinChange() override
    {
        ++count;
        CVolumeSkins::NotifySkinChange();
    }
    // Belongs to this object, so notices from elsewhere do not change it.
    int count = 0;
};

// A bundle copy beside a "Skins" folder holding a good skin, an incomplete one, a corrupt one, a
// plain file and a link to a good skin elsewhere; the bundle counts as loaded meanwhile.
class VolumeSkinsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that the settings and files below belong to this test.
        TestEnvironment::freshHome();
        bundle = bundleCopy();
        skins = skinsBeside(bundle);
        makeSkin(skins, "Good");
        writeFile(skins + "/Good/info.txt", bytes("Good skin\nSecond line\r\nThird line\0hidden after a zero"));
        makeSkin(skins, "Dial", "Dial");
        makeSkin(skins, "Incomplete", "Plain", skinFiles().mid(0, 7)); // no mute.icns
        makeSkin(skins, "Corrupt");
        // The file exists under the right name, so a check that looked only for names would let
        // this skin through.
        writeFile(skins + "/Corrupt/volume3.icns", bytes("icns\0\0\0\x20ic07\0\0\0\x18not a png at all"));
        writeFile(skins + "/notes.txt", "not a skin");
        // The linked skin is complete. If it is refused, the link is the reason and not a lacking
        // icon.
        elsewhere = TestBundles::newFolder();
        makeSkin(elsewhere, "Linked");
        QFile::link(elsewhere + "/Linked", skins + "/Linked");
        loaded = std::make_unique<TestBundles::Loaded>(bundle);
        // A fatal failure here keeps the test body from running without a bundle.
        ASSERT_TRUE(loaded->bundle);
        // The bundle's own icons, as the dockling registers them.
        ASSERT_EQ(carbon::IconRegistry::registerFile(kCreator, fourCC("vol6"), bundle + "/Contents/Resources/volume6.icns"),
                  carbon::kNoErr);
    }

    void TearDown() override
    {
        // The object goes first, while the bundle it worked with still counts as loaded. The icon
        // is taken out by hand because the registry outlives the fixture and would carry it into
        // the next test.
        skinsObject.reset();
        carbon::IconRegistry::unregister(kCreator, fourCC("vol6"));
        loaded.reset();
    }

    CVolumeSkins& start()
    {
        skinsObject = std::make_unique<CountingSkins>(kIdentifier);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; the test
        // goes on after a failure.
        EXPECT_EQ(skinsObject->Init(), carbon::kNoErr);
        return *skinsObject;
    }

    // Looked up afresh on each call. The result is used without a null check, so the tests call
    // SelectSkin before anything that needs the list.
    QListWidget* list() const { return skinsObject->Window()->findChild<QListWidget*>("skin_1"); }
    QStringList shownNames() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    void choose(const QString& name)
    {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        // Leaves only this helper on failure; the calling test continues with the old selection.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found.first());
    }
    void press(const char* button) { QTest::mouseClick(skinsObject->Window()->findChild<QPushButton*>(button), Qt::LeftButton); }
    // Reads the setting itself, not what the object remembers. An invalid value means that no skin
    // is stored.
    QVariant storedSkin() const { return UserDefaults(kIdentifier).objectForKey("Skin"); }
    QString infoText() const { return skinsObject->Window()->findChild<QLabel*>("info_1")->text(); }

    QString bundle, skins, elsewhere;
    std::unique_ptr<TestBundles::Loaded> loaded;
    std::unique_ptr<CountingSkins> skinsObject;
};

TEST_F(VolumeSkinsTest, OnlyFoldersWithAllEightReadableIconsAreOffered)
{
    CVolumeSkins& s = start();
    EXPECT_FALSE(s.isCustomSkinSelected());
    EXPECT_EQ(s.SelectSkin(), carbon::kNoErr);
    EXPECT_TRUE(s.Window()->isVisible());
    EXPECT_EQ(shownNames(), QStringList({"Default Skin", "Dial", "Good"}));
    // Ids are not row numbers: the default skin is in row 0 but has id 1.
    EXPECT_EQ(s.ListElements().at(1), "Default Skin");
    EXPECT_EQ(s.ListElements().size(), 3u);
    EXPECT_EQ(list()->currentItem()->text(), "Default Skin");

    // Each check is taken back: nothing stays registered under 'test'.
    EXPECT_EQ(carbon::IconRegistry::find(kCreator, fourCC("test")), nullptr);
    // The argument is a folder name, not a path. "../Skins/Good" leads to a good skin and still
    // fails, and "good" fails because the case differs.
    const struct
    {
        const char* name;
        bool passes;
    } checks[] = {{"Good", true}, {"Dial", true}, {"Incomplete", false}, {"Corrupt", false}, {"notes.txt", false},
                  {"Linked", false}, {"Missing", false}, {"../Skins/Good", false}, {"good", false}};
    for (const auto& check : checks) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(s.CheckSkinIntegrity(check.name), check.passes);
    }

    // Shown again, the list is built anew with the same ids.
    s.SelectSkin();
    // Still three rows; adding to the old list would have given six.
    EXPECT_EQ(shownNames(), QStringList({"Default Skin", "Dial", "Good"}));
    EXPECT_EQ(s.ListElements().at(1), "Default Skin");
    EXPECT_EQ(s.ListElements().size(), 3u);
}

TEST_F(VolumeSkinsTest, TheShippedSkinsPassTheCheck)
{
    // The real files the build made, beside the built bundle.
    loaded.reset();
    // The fixture's own folder has no "Plain", so that name can pass only if the skins beside the
    // built bundle are searched. Init is not needed for the check.
    TestBundles::Loaded built(builtBundle());
    CVolumeSkins s(kIdentifier);
    for (const QString name : {"Plain", "Dial"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(s.CheckSkinIntegrity(name));
        for (const QString& file : skinFiles()) {
            // Starts as an error, so a read that fails without setting it is not reported with a
            // success code.
            carbon::Status status = carbon::kParamErr;
            const carbon::IconRef icon = carbon::IconFamily::read(shippedSkins() + "/" + name + "/" + file, &status);
            ASSERT_TRUE(icon) << file.toStdString() << " " << status;
            EXPECT_EQ(icon->imageFor(128).size(), QSize(128, 128));
        }
    }
}

TEST_F(VolumeSkinsTest, APreviewShowsTheSkinsFullIconAndItsTextAsPlainLines)
{
    CVolumeSkins& s = start();
    s.SelectSkin();
    auto* preview = s.Window()->findChild<QLabel*>("prev_1");
    EXPECT_TRUE(infoText().startsWith("Default Skin\n"));
    EXPECT_FALSE(preview->pixmap().isNull());

    choose("Good");
    EXPECT_EQ(s.SelectedSkin(), "Good");
    // The \r\n becomes a plain line break, and the text ends at the zero byte, which drops "hidden
    // after a zero".
    EXPECT_EQ(infoText(), "Good skin\nSecond line\nThird line");
    EXPECT_NE(carbon::IconRegistry::find(kCreator, fourCC("prev")), nullptr);
    EXPECT_FALSE(preview->pixmap().isNull());

    // No info.txt: an empty text. Markup in one is shown as it stands.
    choose("Dial");
    EXPECT_EQ(infoText(), "");
    writeFile(skins + "/Dial/info.txt", "<b>bold</b> <img src=\"/etc/passwd\">");
    // "Dial" is already the current row, and setting it again would signal no change. Going
    // through "Good" makes the chooser read the rewritten file.
    choose("Good");
    choose("Dial");
    EXPECT_EQ(s.Window()->findChild<QLabel*>("info_1")->textFormat(), Qt::PlainText);
    EXPECT_EQ(infoText(), "<b>bold</b> <img src=\"/etc/passwd\">");

    // A long text is cut at 4096 characters.
    writeFile(skins + "/Dial/info.txt", QByteArray(10000, 'x'));
    QString text = "before";
    EXPECT_EQ(s.LoadInfoFile(skins + "/Dial/info.txt", &text), carbon::kNoErr);
    EXPECT_EQ(text.size(), 4096);
    // A failed load must leave the caller's text alone, and the marker shows whether it did.
    text = "kept";
    EXPECT_NE(s.LoadInfoFile(skins + "/Dial/missing.txt", &text), carbon::kNoErr);
    EXPECT_EQ(text, "kept");

    // A skin's info.txt that is a device, a pipe or a folder is not read, nor waited on.
    QTemporaryDir hostile;
    for (const HostileFiles::Case& c : HostileFiles::make(hostile.path(), "info.txt")) {
        if (c.name.contains("sparse"))
            continue; // a long text is cut, as above
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_NE(s.LoadInfoFile(c.path, &text), carbon::kNoErr);
        EXPECT_EQ(text, "kept");
    }
}

TEST_F(VolumeSkinsTest, OkAppliesTheChoiceCancelKeepsTheSkinInUse)
{
    CVolumeSkins& s = start();
    s.SelectSkin();
    choose("Good");
    press("okbt_1");
    EXPECT_FALSE(s.Window()->isVisible());
    EXPECT_TRUE(s.isCustomSkinSelected());
    EXPECT_EQ(s.CustomSkin(), "Good");
    EXPECT_EQ(storedSkin(), "Good");
    // These are the custom types that VolumeMath::iconTypeFor returns, seven levels and the muted
    // state. One left unregistered would leave that state without a custom icon.
    for (const char* type : {"svl0", "svl1", "svl2", "svl3", "svl4", "svl5", "svl6", "smte"})
        EXPECT_NE(carbon::IconRegistry::find(kCreator, carbon::fourCCFromText(QLatin1String(type))), nullptr) << type;
    EXPECT_EQ(skinsObject->count, 1);

    // Cancel after choosing another keeps "Good", which is selected when the chooser opens.
    s.SelectSkin();
    EXPECT_EQ(list()->currentItem()->text(), "Good");
    choose("Dial");
    press("cncl_1");
    EXPECT_FALSE(s.Window()->isVisible());
    EXPECT_EQ(s.CustomSkin(), "Good");
    // Cancel also takes the pending choice back from "Dial" to the skin in use.
    EXPECT_EQ(s.SelectedSkin(), "Good");
    EXPECT_EQ(storedSkin(), "Good");

    // The default skin takes the custom icons away and the setting with them.
    s.SelectSkin();
    choose("Default Skin");
    press("okbt_1");
    EXPECT_FALSE(s.isCustomSkinSelected());
    EXPECT_FALSE(storedSkin().isValid());
    for (const char* type : {"svl0", "svl6", "smte"})
        EXPECT_EQ(carbon::IconRegistry::find(kCreator, carbon::fourCCFromText(QLatin1String(type))), nullptr) << type;
    // Two OKs give two notices; the Cancel between them added none.
    EXPECT_EQ(skinsObject->count, 2);

    s.Dispose();
}

TEST_F(VolumeSkinsTest, AStoredSkinIsUsedOnlyWhenAFolderOfExactlyThatNameIsFound)
{
    // Several refused values do lead to a complete skin: the two with "..", the absolute path and
    // the link. They fail because the stored value must itself be the name of a real folder in
    // "Skins". A number is refused with a log line, while no setting at all is normal and logs
    // nothing.
    struct Case
    {
        QVariant stored;
        std::optional<QString> inUse;
        bool logs;
    } cases[] = {
        {"Good", QString("Good"), false},
        {"Incomplete", std::nullopt, true},
        {"Corrupt", std::nullopt, true},
        {"good", std::nullopt, true},
        {"Missing", std::nullopt, true},
        {"../Skins/Good", std::nullopt, true},
        {"Good/../Good", std::nullopt, true},
        {QString(elsewhere + "/Linked"), std::nullopt, true},
        {"Linked", std::nullopt, true},
        {"..", std::nullopt, true},
        {qint64(7), std::nullopt, true},
        {QVariant(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        UserDefaults(kIdentifier).setObject("Skin", c.stored);
        // The capture has to surround Init, where the stored skin is checked and the refusal is
        // logged.
        testing::internal::CaptureStderr();
        // Each row gets its own object, since the setting is read once at the start.
        CVolumeSkins s(kIdentifier);
        EXPECT_EQ(s.Init(), carbon::kNoErr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.CustomSkin(), c.inUse);
        EXPECT_EQ(s.isCustomSkinSelected(), c.inUse.has_value());
        // The built-in skin stands in with one line in the log; the setting stays until the next OK.
        const int lines = int(QString::fromStdString(err).split('\n').filter(QRegularExpression("^Loudbar: ")).size());
        // Only lines with the program's prefix are counted, so other output on stderr does not
        // disturb the number.
        EXPECT_EQ(lines, c.logs ? 1 : 0) << err;
        EXPECT_EQ(storedSkin(), c.stored);
        if (!c.inUse) {
            EXPECT_EQ(carbon::IconRegistry::find(kCreator, fourCC("svl0")), nullptr);
        }
        // Dispose must take the custom icons away, also after the row where "Good" was in use.
        // Icons left behind would make the null check of the next row fail.
        s.Dispose();
        EXPECT_EQ(carbon::IconRegistry::find(kCreator, fourCC("svl0")), nullptr);
    }
}

TEST_F(VolumeSkinsTest, ASkinInUseThatLaterFailsTheCheckKeepsItsIconsButIsNotSelected)
{
    UserDefaults(kIdentifier).setObject("Skin", "Good");
    CVolumeSkins& s = start();
    ASSERT_EQ(s.CustomSkin(), "Good");
    // Removed after Init has registered the icons, so only the new check made by SelectSkin can
    // notice the gap.
    QFile::remove(skins + "/Good/mute.icns");
    s.SelectSkin();
    EXPECT_EQ(shownNames(), QStringList({"Default Skin", "Dial"}));
    // No row stands for the skin in use any more, and the default is not selected in its place,
    // which would misstate what is shown.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_NE(carbon::IconRegistry::find(kCreator, fourCC("smte")), nullptr);
}

TEST_F(VolumeSkinsTest, WithoutASkinsFolderOnlyTheBuiltInSkinIsOffered)
{
    QDir(skins).removeRecursively();
    CVolumeSkins& s = start();
    // The error tells the caller that no folder could be listed, yet the window opens, because the
    // default skin does not come from that folder.
    EXPECT_NE(s.SelectSkin(), carbon::kNoErr);
    EXPECT_TRUE(s.Window()->isVisible());
    EXPECT_EQ(shownNames(), QStringList({"Default Skin"}));
}

} // namespace
