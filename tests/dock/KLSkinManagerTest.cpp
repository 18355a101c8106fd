/*
 * Checks which skin bundles KLSkinManager finds and which of them it hands out. Bundles come from
 * two places: the Skins folder below the plug-ins path given to the constructor, and the
 * installed-skins folder below HOME. A test fills these folders with makeSkinBundle before it
 * constructs the manager, because a list once read stays as it is until loadSkins is called. Being
 * listed and being usable are separate matters here: availableSkins goes by name and extension,
 * while getSkin also needs code that loads and a fitting principal class.
 */
#include "KLSkinManager.h"

#include "Bundle.h"
#include "PluginLoader.h"
#include "DockTestSupport.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using DockTestSupport::installedSkinsFolder;
using DockTestSupport::makeSkinBundle;

namespace {

// A built-in plug-ins folder of its own and a fresh HOME for the installed skins.
class KLSkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME has to change first, since installedSkinsFolder() lies under it and the last mkpath
        // must land in the new one.
        TestEnvironment::freshHome();
        builtIn = plugIns.path() + QStringLiteral("/Skins");
        QDir().mkpath(builtIn);
        QDir().mkpath(installedSkinsFolder());
    }

    // The manager is given this path, not builtIn, and adds "/Skins" itself.
    QTemporaryDir plugIns;
    QString builtIn;
};

TEST_F(KLSkinManagerTest, ListsBuiltInAndInstalledSkinsAndAnInstalledOneOverridesItsBuiltInNamesake)
{
    makeSkinBundle(builtIn, "KLStandard", "TestSkinController");
    makeSkinBundle(builtIn, "Nocturne", "TestSkinController");
    makeSkinBundle(installedSkinsFolder(), "Nocturne", "TestSkinController");
    makeSkinBundle(installedSkinsFolder(), "Carmine", "TestSkinController");

    KLSkinManager skins(plugIns.path());
    // Four bundles give three names: the two Nocturnes share one entry, and the list comes back
    // sorted.
    EXPECT_EQ(skins.availableSkins(), (QStringList{"Carmine", "KLStandard", "Nocturne"}));
    EXPECT_EQ(skins.availableSkins(), skins.availableSkins());
    // An override does not make the built-in skin deletable, so Nocturne stays in this list
    // although getSkin returns the installed copy. Carmine exists as an installed skin alone and
    // is left out.
    EXPECT_EQ(skins.getUndeletableItems(), (QStringList{"KLStandard", "Nocturne"}));

    const std::shared_ptr<Bundle> nocturne = skins.getSkin("Nocturne");
    ASSERT_TRUE(nocturne);
    EXPECT_EQ(nocturne->bundlePath(), installedSkinsFolder() + "/Nocturne.klskin");
    const std::shared_ptr<Bundle> standard = skins.getSkin("KLStandard");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->bundlePath(), plugIns.path() + "/Skins/KLStandard.klskin");
}

TEST_F(KLSkinManagerTest, NamesAreRelativePathsAndOnlyTheExactExtensionCounts)
{
    makeSkinBundle(installedSkinsFolder(), "Metal/Saffra", "TestSkinController");
    makeSkinBundle(installedSkinsFolder(), "Shouty", "TestSkinController", "KLSKIN");
    makeSkinBundle(installedSkinsFolder(), "Viewish", "TestSkinController", "klview");
    // A skin's own insides are not searched for more skins.
    makeSkinBundle(installedSkinsFolder() + "/Outer.klskin/Contents/Resources", "Inner", "TestSkinController");
    // Outer is just folders under a name with the right extension, and that is enough to be
    // listed.
    QDir().mkpath(installedSkinsFolder() + "/Outer.klskin/Contents/Linux");

    KLSkinManager skins(plugIns.path());
    EXPECT_EQ(skins.availableSkins(), (QStringList{"Metal/Saffra", "Outer"}));
    const std::shared_ptr<Bundle> saffra = skins.getSkin("Metal/Saffra");
    ASSERT_TRUE(saffra);
    EXPECT_EQ(saffra->bundlePath(), installedSkinsFolder() + "/Metal/Saffra.klskin");
}

TEST_F(KLSkinManagerTest, GetSkinAnswersOnlyForALoadablePrincipalClassThatAdoptsTheProtocol)
{
    struct Case
    {
        const char* name;
        const char* principalClass;
        // Whether getSkin returns the bundle. The name is expected in availableSkins in either
        // case.
        bool usable;
    };
    const Case cases[] = {
        {"Good", "TestSkinController", true},
        {"Plain", "PlainWindowController", false}, // no SkinController in its protocols
        {"Missing", "NoSuchClass", false},
        {"Nameless", "", false},
    };
    for (const Case& c : cases)
        makeSkinBundle(installedSkinsFolder(), c.name, c.principalClass);
    // A bundle whose code cannot be loaded.
    const QString broken = installedSkinsFolder() + "/Broken.klskin";
    makeSkinBundle(installedSkinsFolder(), "Broken", "TestSkinController");
    // The executable inside a made bundle is a symbolic link, so it is removed before the junk is
    // written. Opening it for writing would follow the link and overwrite the file that it points
    // to.
    QFile::remove(broken + "/Contents/Linux/TestSkin");
    QFile junk(broken + "/Contents/Linux/TestSkin");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a shared object");
    junk.close();
    // A file, not a folder, with the extension.
    QFile file(installedSkinsFolder() + "/Flat.klskin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    KLSkinManager skins(plugIns.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(skins.availableSkins().contains(c.name));
        EXPECT_EQ(skins.getSkin(c.name) != nullptr, c.usable);
    }
    EXPECT_TRUE(skins.availableSkins().contains("Broken"));
    EXPECT_FALSE(skins.getSkin("Broken"));
    EXPECT_TRUE(skins.availableSkins().contains("Flat"));
    EXPECT_FALSE(skins.getSkin("Flat"));
}

TEST_F(KLSkinManagerTest, NamesSelectAmongRegisteredSkinsAndNeverBecomePaths)
{
    makeSkinBundle(installedSkinsFolder(), "Good", "TestSkinController");
    // A bundle lying outside the searched folders, reachable only by a path.
    QTemporaryDir elsewhere;
    makeSkinBundle(elsewhere.path(), "Evil", "TestSkinController");

    KLSkinManager skins(plugIns.path());
    // Gives a name such as "../../t/Evil", which would reach the outside bundle if it were joined
    // to the installed folder and given the extension.
    const QString escapes = QDir(installedSkinsFolder()).relativeFilePath(elsewhere.path() + "/Evil");
    for (const QString& name : {escapes, elsewhere.path() + "/Evil", elsewhere.path() + "/Evil.klskin",
                                QStringLiteral("Good.klskin"), QStringLiteral("./Good"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(skins.getSkin(name));
    }
    // Shows that the bundle itself is usable, so "./Good" and "Good.klskin" were refused for their
    // spelling.
    EXPECT_TRUE(skins.getSkin("Good"));
}

TEST_F(KLSkinManagerTest, ANewlyCopiedBundleAppearsOnlyAfterLoadSkins)
{
    KLSkinManager skins(plugIns.path());
    // Asking before the copy matters: a list read at the first request is then already fixed when
    // Late arrives.
    EXPECT_TRUE(skins.availableSkins().isEmpty());
    makeSkinBundle(installedSkinsFolder(), "Late", "TestSkinController");
    EXPECT_TRUE(skins.availableSkins().isEmpty());
    skins.loadSkins();
    EXPECT_EQ(skins.availableSkins(), QStringList{"Late"});
}

TEST_F(KLSkinManagerTest, MissingFoldersRegisterNothing)
{
    // SetUp made this folder; with it gone and a plug-ins path that does not exist, both searches
    // meet a missing folder.
    QDir(installedSkinsFolder()).removeRecursively();
    KLSkinManager skins(plugIns.path() + "/nowhere");
    EXPECT_TRUE(skins.availableSkins().isEmpty());
    EXPECT_TRUE(skins.getUndeletableItems().isEmpty());
    EXPECT_FALSE(skins.getSkin("KLStandard"));
}

TEST_F(KLSkinManagerTest, TheBuiltTestBundleIsLaidOutAsAPlugIn)
{
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(DOCK_TEST_SKIN_BUNDLE);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NSPrincipalClass").toString(), "TestSkinController");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundlePackageType").toString(), "BNDL");
    EXPECT_EQ(bundle->executablePath(), DockTestSupport::testSkinExecutable());
    ASSERT_TRUE(bundle->principalClass());
    EXPECT_TRUE(bundle->principalClass()->conformsTo("SkinController"));
}

} // namespace
