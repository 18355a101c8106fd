/*
 * Loads dockling bundles with dlopen and calls their C entry points directly, to check what they
 * export, what Init reports, who owns a menu description and how long the dockling object lives.
 * RawDockling does the loading, and its destructor ends the dockling before the library is closed.
 * The fixture creates a tile in the shared DockServer, and its number is what Init receives. The
 * tests cannot reach the dockling object itself, so they judge its state from the menu and from
 * the named top-level widgets in the process.
 */
#include "Bundle.h"
#include "DockServer.h"
#include "DocklingInterface.h"
#include "IconRegistry.h"
#include "PropertyList.h"
#include "QtPrinters.h"
#include "TestBundles.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <dlfcn.h>
#include <set>

namespace {

const QString kDockling = TestBundles::builtDockling("TestDockling");
const QString kTwin = TestBundles::builtDockling("TestDocklingTwin");

// A dockling bundle opened the way the Dock opens it, with its entry points called directly.
class RawDockling
{
public:
    explicit RawDockling(const QString& path)
    {
        m_bundle = Bundle::open(path);
        if (!m_bundle)
            return;
        // The bundle counts as loaded before any of its code runs, and the destructor takes it off
        // again after dlclose.
        Bundle::addLoaded(m_bundle);
        // Bundles export the same five names, so RTLD_LOCAL keeps one library's symbols from
        // answering for another's. RTLD_NOW makes an unresolved function fail here and not at its
        // first call.
        m_handle = dlopen(QFile::encodeName(m_bundle->executablePath()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        init = reinterpret_cast<DocklingInitFn>(dlsym(m_handle, "DocklingInit"));
        getMenu = reinterpret_cast<DocklingGetMenuFn>(dlsym(m_handle, "DocklingGetMenu"));
        doMenuCommand = reinterpret_cast<DocklingDoMenuCommandFn>(dlsym(m_handle, "DocklingDoMenuCommand"));
        toggle = reinterpret_cast<DocklingToggleFn>(dlsym(m_handle, "DocklingToggle"));
        terminate = reinterpret_cast<DocklingTerminateFn>(dlsym(m_handle, "DocklingTerminate"));
    }
    ~RawDockling()
    {
        if (m_handle) {
            terminate();
            // Objects that terminate left to deleteLater are destroyed now, while the library that
            // may hold their code is still mapped.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dlclose(m_handle);
        }
        if (m_bundle)
            Bundle::removeLoaded(m_bundle.get());
    }
    // Also false when opening or loading failed, because the pointers then keep their null values.
    bool ok() const { return init && getMenu && doMenuCommand && toggle && terminate; }

    // The description as a QVariant, the tree freed; invalid for no menu.
    QVariant menu()
    {
        plist_t description = getMenu();
        if (!description)
            return QVariant();
        // A tree that cannot be converted gives an invalid value too, and is freed all the same.
        const QVariant value = PropertyList::fromPlist(description).value_or(QVariant());
        plist_free(description);
        return value;
    }

    // Matches the exact name at the top level and one level down; an empty map means it was not
    // found. Each call fetches a new menu, so the answer shows the state at that moment.
    QVariantMap item(const QString& name)
    {
        for (const QVariant& entry : menu().toList()) {
            const QVariantMap dict = entry.toMap();
            if (dict.value("name") == name)
                return dict;
            for (const QVariant& inner : dict.value("sub").toList())
                if (inner.toMap().value("name") == name)
                    return inner.toMap();
        }
        return {};
    }

    DocklingInitFn init = nullptr;
    DocklingGetMenuFn getMenu = nullptr;
    DocklingDoMenuCommandFn doMenuCommand = nullptr;
    DocklingToggleFn toggle = nullptr;
    DocklingTerminateFn terminate = nullptr;

private:
    std::shared_ptr<Bundle> m_bundle;
    void* m_handle = nullptr;
};

// Counts over the whole process, so windows of another dockling loaded at the same time are
// included.
int topLevelsNamed(const QString& name)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == name;
    return count;
}

class DocklingEntryPoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = DockServer::instance().createTile();
        DockServer::instance().setTileBounds(window, QRectF(300, 500, 128, 128));
    }
    // Runs after the test body, so a RawDockling local to the test has already been terminated
    // when its tile goes.
    void TearDown() override { DockServer::instance().destroyTile(window); }
    int32_t window = 0;
};

// Every dockling the suite builds, and the test ones: the five entry points and nothing else
// (no C++ type information or template code leaking out of the bundle).
TEST(DocklingExports, BundlesExportExactlyTheFiveEntryPoints)
{
    const std::set<QString> expected{"DocklingInit", "DocklingGetMenu", "DocklingDoMenuCommand", "DocklingToggle",
                                     "DocklingTerminate"};
    QStringList bundles{kDockling, kTwin};
    QDir products(QStringLiteral(SUITE_PRODUCTS_DIR));
    for (const QString& name : products.entryList({QStringLiteral("*.dockling")}, QDir::Dirs))
        bundles.append(products.filePath(name));
    // The folder scan takes what it finds, so a product that was not built would go unnoticed
    // without this list.
    for (const char* name : {"Discdeck", "Loudbar", "TunrelDockling", "Knobber", "Beatclock", "Diviz", "WimbleDockling"})
        EXPECT_TRUE(bundles.contains(products.filePath(QString::fromLatin1(name) + ".dockling"))) << name;
    for (const QString& bundle : bundles) {
        QProcess nm;
        // -D reads the dynamic symbol table, which is what dlsym sees, and --defined-only leaves
        // out the symbols the bundle merely imports.
        nm.start("nm", {"-D", "--defined-only", Bundle::open(bundle)->executablePath()});
        ASSERT_TRUE(nm.waitForFinished(30000));
        ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
        std::set<QString> exported;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A defined symbol is printed as address, type and name, hence three fields. The empty
            // piece after the last line break gives one field and is skipped.
            if (fields.size() == 3)
                exported.insert(QString::fromLatin1(fields[2]));
        }
        EXPECT_EQ(exported, expected) << bundle.toStdString();
    }
}

TEST_F(DocklingEntryPoints, FailedInitLeavesNoObjectAndNoMenu)
{
    // The about box cannot be set up without its donation text: Init fails part-way.
    RawDockling dockling(TestBundles::copyBundle(kDockling, [](QVariantMap& info) { info.remove("CFBundleDonationString"); }));
    ASSERT_TRUE(dockling.ok());

    EXPECT_EQ(dockling.init(window, nullptr), -43);
    EXPECT_FALSE(dockling.menu().isValid());
    // With no object behind them, these calls have to return without doing anything.
    dockling.toggle();
    dockling.doMenuCommand(1);
    EXPECT_EQ(topLevelsNamed("AboutWindow"), 0) << "Dispose removed the half-made about window";
    EXPECT_EQ(topLevelsNamed("PopupWindow"), 0);
    EXPECT_EQ(carbon::IconRegistry::find(carbon::fourCC("DKTS"), carbon::fourCC("logo")), nullptr);
}

TEST_F(DocklingEntryPoints, InitOnAnUnknownTileFailsWithTheWindowServersStatus)
{
    RawDockling dockling(kDockling);
    ASSERT_TRUE(dockling.ok());
    // The tile number is first used when the icon view is set up, after the about box exists. The
    // window count below therefore shows that the failed Init was cleaned up.
    EXPECT_EQ(dockling.init(window + 1000, nullptr), 1001);
    EXPECT_FALSE(dockling.menu().isValid());
    EXPECT_EQ(topLevelsNamed("AboutWindow"), 0);
}

TEST_F(DocklingEntryPoints, SecondInitKeepsTheObjectAndTerminateEndsIt)
{
    RawDockling dockling(kDockling);
    ASSERT_TRUE(dockling.ok());
    ASSERT_EQ(dockling.init(window, "file:///ignored"), 0);
    ASSERT_EQ(dockling.item("Checked Item").value("mark"), 2);
    // The item starts checked, shown as mark 2, and command 2 flips it; an unchecked item has no
    // mark key at all. A new object would start checked again, which makes this flag the witness
    // for the second init.
    dockling.doMenuCommand(2);
    ASSERT_FALSE(dockling.item("Checked Item").contains("mark"));

    EXPECT_EQ(dockling.init(window, nullptr), 0);
    EXPECT_FALSE(dockling.item("Checked Item").contains("mark")) << "the same object answers";
    EXPECT_EQ(topLevelsNamed("AboutWindow"), 1);

    dockling.terminate();
    EXPECT_FALSE(dockling.menu().isValid());
    EXPECT_EQ(topLevelsNamed("AboutWindow"), 0);
    // A second terminate finds no object and must still return normally.
    dockling.terminate();

    ASSERT_EQ(dockling.init(window, nullptr), 0);
    EXPECT_EQ(dockling.item("Checked Item").value("mark"), 2) << "a new object after terminate";
}

TEST_F(DocklingEntryPoints, EveryGetMenuHandsOverAFreshDescription)
{
    RawDockling dockling(kDockling);
    ASSERT_EQ(dockling.init(window, nullptr), 0);
    plist_t first = dockling.getMenu();
    plist_t second = dockling.getMenu();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // Compared by content: the trees are separate but describe the same menu. The caller owns both
    // and frees each one.
    EXPECT_EQ(PropertyList::fromPlist(first), PropertyList::fromPlist(second));
    plist_free(first);
    plist_free(second);
}

TEST_F(DocklingEntryPoints, TwoDocklingsInOneProcessKeepTheirGlobalsApart)
{
    const int32_t otherWindow = DockServer::instance().createTile();
    DockServer::instance().setTileBounds(otherWindow, QRectF(440, 500, 128, 128));
    {
        // Both docklings live in this inner block, so their destructors terminate them before the
        // second tile is destroyed below.
        RawDockling one(kDockling);
        RawDockling two(kTwin);
        ASSERT_EQ(one.init(window, nullptr), 0);
        ASSERT_EQ(two.init(otherWindow, nullptr), 0);

        one.doMenuCommand(2);
        one.doMenuCommand(5); // a worker, listed in its own dockling's thread list only
        EXPECT_FALSE(one.item("Checked Item").contains("mark"));
        EXPECT_EQ(two.item("Checked Item").value("mark"), 2);
        // item returns an empty map for an unknown name, so finding this exact label proves the
        // count.
        EXPECT_TRUE(one.item("Workers Running: 1").contains("name"));
        EXPECT_TRUE(two.item("Workers Running: 0").contains("name"));

        one.terminate();
        EXPECT_FALSE(one.menu().isValid());
        EXPECT_TRUE(two.menu().isValid()) << "the other dockling still has its object";
        EXPECT_EQ(DockServer::instance().tileTitle(otherWindow), "TestDocklingTwin");
    }
    DockServer::instance().destroyTile(otherWindow);
}

} // namespace
