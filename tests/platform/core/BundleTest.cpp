/*
 * Checks how a bundle folder is opened, how its Info.plist, resources and strings are looked up,
 * and how a plug-in library is refused. The fixture lays out an empty bundle in a temporary
 * folder, and each test adds the files it needs before it asks for the Bundle. Hostile cases use a
 * separate folder, because asking twice for one path can return the same shared object.
 * bundleWithPath accepts a bundle whose information cannot be read, while open refuses it and
 * gives the reason.
 */
#include "Bundle.h"

#include "HostileFiles.h"
#include "HostilePlists.h"
#include "PluginLoader.h"
#include "PropertyList.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh bundle skeleton with two language folders and no Info.plist.
class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.path() + "/Sample.klskin";
        QDir().mkpath(path + "/Contents/Resources/en.lproj");
        QDir().mkpath(path + "/Contents/Resources/English.lproj");
        QDir().mkpath(path + "/Contents/Linux");
    }

    // The path is relative to the bundle, and its folder must already exist because QFile creates
    // none. An existing file is replaced.
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile file(path + "/" + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeInfo(const QVariantMap& info) { ASSERT_TRUE(PropertyList::write(info, path + "/Contents/Info.plist")); }

    // Deletes the whole tree when the fixture goes. Its unique name also keeps a Bundle remembered
    // from one test from turning up in another.
    QTemporaryDir dir;
    QString path;
};

TEST_F(BundleTest, ReadsItsInfoPlistAndFindsItsFolders)
{
    writeInfo({{"CFBundleExecutable", "Sample"}, {"NSPrincipalClass", "SampleSkin"}, {"CFBundleIdentifier", "org.x.Sample"}});
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path);
    ASSERT_TRUE(bundle);
    // Comparing shared pointers compares addresses, so the trailing slash must lead to the very
    // same object, not to an equal one.
    EXPECT_EQ(Bundle::bundleWithPath(path + "/"), bundle);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleIdentifier").toString(), "org.x.Sample");
    // No file named Sample was written and no PlugIns folder was made: these paths are put
    // together from the bundle path and the Info.plist without asking whether they exist.
    EXPECT_EQ(bundle->executablePath(), path + "/Contents/Linux/Sample");
    EXPECT_EQ(bundle->resourcePath(), path + "/Contents/Resources");
    EXPECT_EQ(bundle->builtInPlugInsPath(), path + "/Contents/PlugIns");
    EXPECT_FALSE(Bundle::bundleWithPath(dir.path() + "/Missing.klskin"));
    EXPECT_FALSE(Bundle::bundleWithPath(QString()));
}

// A downloaded skin or dockling with a hostile Info.plist is a bundle without information, not a crash.
TEST_F(BundleTest, AHostileInfoPlistGivesAnEmptyInfoDictionary)
{
    for (const HostilePlists::Case& c : HostilePlists::all()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case gives a new bundle path, so an object made for an earlier
        // case cannot answer for this one.
        QTemporaryDir own;
        const QString bundlePath = own.path() + "/Hostile.klskin";
        QDir().mkpath(bundlePath + "/Contents");
        QFile file(bundlePath + "/Contents/Info.plist");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out the buffered bytes. Without it the Bundle could meet an empty file
        // instead of the hostile one.
        file.close();
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(bundlePath);
        // No bundle at all is accepted too. What matters is that no information comes out of the
        // hostile bytes.
        if (bundle) {
            EXPECT_TRUE(bundle->infoDictionary().isEmpty());
            EXPECT_TRUE(bundle->executablePath().isEmpty());
        }
    }
}

// A module whose Info.plist is a device or a pipe must not stop the program that scans it.
TEST_F(BundleTest, AnInfoPlistThatIsNotARegularFileGivesAnEmptyInfoDictionary)
{
    QTemporaryDir own;
    // 3 << 30 is 3221225472, more than a 32-bit int holds, hence the qint64.
    for (const HostileFiles::Case& c : HostileFiles::make(own.path(), "Contents/Info.plist", qint64(3) << 30, false)) {
        SCOPED_TRACE(c.name.toStdString());
        // Two steps up: from X/Contents/Info.plist to X/Contents, then to the bundle folder X.
        const QString bundlePath = QFileInfo(QFileInfo(c.path).path()).path();
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(bundlePath);
        ASSERT_TRUE(bundle);
        EXPECT_TRUE(bundle->infoDictionary().isEmpty());
        EXPECT_FALSE(bundle->load());
    }
}

// A link that leads nowhere is something there, not nothing: it is named for what it is.
TEST_F(BundleTest, AnInfoPlistThatIsABrokenLinkIsReportedForWhatItIs)
{
    QTemporaryDir own;
    QList<HostileFiles::Case> cases = HostileFiles::make(own.path(), "Contents/Info.plist", 1, false);
    // Keeps the named pipe alone. The links in the table below are made by this test itself.
    cases.removeIf([](const HostileFiles::Case& c) { return c.name != "named pipe"; });
    ASSERT_EQ(cases.size(), 1);
    const QString folder = QFileInfo(QFileInfo(cases[0].path).path()).path();
    // A link with the relative target "Info.plist" points at itself in its own folder, which makes
    // the loop. "Gone.plist" is never created, so that link dangles. An empty target means the
    // file is already there and no link is made.
    const struct
    {
        const char* name;
        QString info;
        QString target;
        const char* reason;
    } links[] = {
        {"a loop", folder + "/../Loop.klskin/Contents/Info.plist", "Info.plist", "loop of symbolic links"},
        {"a link to nothing", folder + "/../Dangling.klskin/Contents/Info.plist", "Gone.plist", "symbolic link to nothing"},
        {"a named pipe", cases[0].path, QString(), "named pipe"},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(c.info).path());
        if (!c.target.isEmpty())
            ASSERT_TRUE(QFile::link(c.target, c.info));
        QString error;
        EXPECT_FALSE(Bundle::open(QFileInfo(QFileInfo(c.info).path()).path(), &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        // A lookup that follows links finds nothing behind the first two, so "does not exist" is
        // the misleading answer this guards against.
        EXPECT_FALSE(error.contains("does not exist")) << error.toStdString();
    }
    QString error;
    // The counterpart: with a Contents folder and truly no Info.plist, "does not exist" is the
    // right reason.
    QDir().mkpath(folder + "/../Empty.klskin/Contents");
    EXPECT_FALSE(Bundle::open(folder + "/../Empty.klskin", &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
}

TEST_F(BundleTest, AnExecutableNameThatIsNotAPlainFileNameIsIgnored)
{
    // A path that climbs out of the bundle, an absolute path, the parent folder and an empty name.
    // Each must leave the executable path empty, so that load has nothing to run and there is no
    // principal class.
    for (const char* name : {"../../../bin/true", "/bin/true", "..", ""}) {
        SCOPED_TRACE(name);
        QTemporaryDir own;
        const QString bundlePath = own.path() + "/Bad.klskin";
        QDir().mkpath(bundlePath + "/Contents");
        ASSERT_TRUE(PropertyList::write(QVariantMap{{"CFBundleExecutable", name}, {"NSPrincipalClass", "X"}},
                                        bundlePath + "/Contents/Info.plist"));
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(bundlePath);
        ASSERT_TRUE(bundle);
        EXPECT_TRUE(bundle->executablePath().isEmpty());
        EXPECT_FALSE(bundle->load());
        EXPECT_FALSE(bundle->principalClass());
    }
}

TEST_F(BundleTest, FindsResourcesUnlocalizedFirstThenLocalized)
{
    write("Contents/Resources/Sample.jpg", "plain");
    write("Contents/Resources/English.lproj/Sample.jpg", "english");
    // The same name in both language folders with no unlocalized copy, so the lookup has to
    // choose, and en.lproj is expected to win over English.lproj.
    write("Contents/Resources/English.lproj/Only.txt", "english only");
    write("Contents/Resources/en.lproj/Only.txt", "en only");
    write("Contents/Resources/README", "no type");
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path);
    EXPECT_EQ(bundle->pathForResource("Sample", "jpg"), path + "/Contents/Resources/Sample.jpg");
    EXPECT_EQ(bundle->pathForResource("Only", "txt"), path + "/Contents/Resources/en.lproj/Only.txt");
    // An empty type adds no dot, so the name is used as it stands.
    EXPECT_EQ(bundle->pathForResource("README", ""), path + "/Contents/Resources/README");
    EXPECT_TRUE(bundle->pathForResource("Missing", "jpg").isEmpty());
    // Puts a real file where "../Info" with type "plist" would lead from Resources. The empty
    // result then comes from refusing the name, not from finding nothing.
    write("Contents/Info.plist", "");
    for (const auto& [name, type] : {std::pair<QString, QString>{"../Info", "plist"}, {"Sample", "../jpg"}, {"..", ""}}) {
        SCOPED_TRACE((name + "." + type).toStdString());
        EXPECT_TRUE(bundle->pathForResource(name, type).isEmpty());
    }
}

TEST_F(BundleTest, LocalizedStringsFallBackToTheValueThenTheKey)
{
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Description", "A dark skin"}, {"Count", 3}},
                                    path + "/Contents/Resources/en.lproj/Sample.strings"));
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Untitled", "Sans titre"}},
                                    path + "/Contents/Resources/en.lproj/Localizable.strings"));
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path);
    EXPECT_EQ(bundle->localizedString("Description", "", "Sample"), "A dark skin");
    // With no table named, the lookup goes to Localizable.
    EXPECT_EQ(bundle->localizedString("Untitled"), "Sans titre");
    EXPECT_EQ(bundle->localizedString("Missing", "No description", "Sample"), "No description");
    // An empty fallback value counts as none, so the key itself comes back.
    EXPECT_EQ(bundle->localizedString("Missing", "", "Sample"), "Missing");
    EXPECT_EQ(bundle->localizedString("Count", "", "Sample"), "Count"); // not a string
    EXPECT_EQ(bundle->localizedString("Description", "", "NoTable"), "Description");
}

// Skins keep their strings in "LocalizedStrings", applications in "Localizable": one lookup for
// both, unlocalized first, then the language folders.
TEST_F(BundleTest, EveryStringsTableIsFoundByNameWithTheSameLookupAsOtherResources)
{
    writeInfo({{"CFBundleIdentifier", "org.x.Strings"}});
    // One table lies only in a language folder and the other directly in Resources, so both stages
    // of the lookup are needed to find them.
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Open", "Ouvrir"}}, path + "/Contents/Resources/English.lproj/LocalizedStrings.strings"));
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Open", "Open it"}}, path + "/Contents/Resources/Localizable.strings"));
    const std::shared_ptr<Bundle> bundle = Bundle::open(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->localizedString("Open", "", "LocalizedStrings"), "Ouvrir");
    EXPECT_EQ(bundle->localizedString("Open"), "Open it");
    EXPECT_EQ(bundle->pathForResource("LocalizedStrings", "strings"),
              path + "/Contents/Resources/English.lproj/LocalizedStrings.strings");
    EXPECT_EQ(bundle->identifier(), "org.x.Strings");
    EXPECT_TRUE(bundle->infoError().isEmpty());

    // Found by identifier only while it counts as loaded.
    EXPECT_EQ(Bundle::loadedBundleWithIdentifier("org.x.Strings"), nullptr);
    Bundle::addLoaded(bundle);
    EXPECT_EQ(Bundle::loadedBundleWithIdentifier("org.x.Strings"), bundle);
    // The register of loaded bundles is reached through static functions and is not tied to this
    // test, so the entry is taken out again.
    Bundle::removeLoaded(bundle.get());
    EXPECT_EQ(Bundle::loadedBundleWithIdentifier("org.x.Strings"), nullptr);
}

TEST(MainBundleTest, IsTheFolderOfAProgramOutsideABundle)
{
    // The test program runs from a plain folder, so that folder stands in as the main bundle's
    // path.
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
}

TEST(PluginLoaderTest, RefusesWhatIsNotAPlugInWithAReason)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(PluginLoader::load(dir.path() + "/missing.so", &error));
    EXPECT_TRUE(error.contains("not a file")) << error.toStdString();

    QFile text(dir.path() + "/text.so");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    // Cleared so that a message left by the missing file cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(PluginLoader::load(text.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());

    // A real shared object that has no class table: the platform library itself.
    const QString library = QCoreApplication::applicationDirPath() + "/../lib/libPlatformCore.so";
    // Without this, a library that is not there would also be refused, but for the wrong reason.
    ASSERT_TRUE(QFileInfo::exists(library));
    error.clear();
    EXPECT_FALSE(PluginLoader::load(library, &error));
    // The library loads as a shared object and fails only at the lookup of the registration
    // function, whose name the message must carry.
    EXPECT_TRUE(error.contains("SuitePluginClassTable")) << error.toStdString();
}

} // namespace
