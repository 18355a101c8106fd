/*
 * Checks what KavelDocument makes of older dock files when it reads them: which fields it
 * rewrites, carries over or drops, and which items become applications. The fixture puts real
 * files in a fresh home folder, because an item's type depends on what lies at its path, so they
 * must exist before a dock is read. One test writes the first-format layout and reads it, another
 * saves the result and reads it again, and the rest cover version 2 docks and items made straight
 * from a path.
 */
#include "KavelWindowData.h"

#include "ArchiveWriter.h"
#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage picture(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class FirstFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        // The bundle goes into the folder that the skin manager is built on in the next line. Its
        // name, KLStandard, is also the skin type that FakeDocumentHost reports.
        DockTestSupport::makeSkinBundle(plugIns.path() + "/Skins", "KLStandard", "TestSkinController");
        host = std::make_unique<FakeDocumentHost>(std::make_shared<KLSkinManager>(plugIns.path()));
        // Reader.app has a Contents folder inside, while Projects.app has just the suffix and
        // stands for an ordinary folder with a misleading name.
        QDir().mkpath(home + "/Apps/Reader.app/Contents");
        QDir().mkpath(home + "/Projects.app");
        // QFile::copy carries the permissions over, so this is an executable file without a
        // suffix. It should be recognised as an application, unlike notes.txt.
        QFile::copy("/bin/true", home + "/Apps/tool");
        QFile notes(home + "/notes.txt");
        // Opening for writing is enough to create the file, which stays empty.
        notes.open(QIODevice::WriteOnly);
    }

    // A first-format dock file as the earlier KavelDock wrote it, with an item of every kind.
    QString writeFirstFormatDock()
    {
        auto window = std::make_shared<KavelWindowData>();
        window->setWindowFrameName("Main Dock");
        // The type here and the tab location below are values that the conversion must replace.
        // The other window fields set here must come through unchanged.
        window->setType("Nocturne");
        window->setWindowColor(QColor(200, 10, 10));
        window->setCanModifyBackground(true);
        window->setUsingDefaultColor(false);
        window->setNotes("my dock");
        window->setDefaultColor(Qt::green);
        window->setTabLocation("Left");
        window->setCurrentView(1);
        window->setSkinName("Metal");
        window->setButtonSizeName("Large");
        window->setSpacing({7, 9});

        auto tab = std::make_shared<KavelTabData>();
        tab->setLabel("Everything");
        tab->setNotes("all of it");
        tab->setColorPath("/pictures/sky.png");
        tab->setTabColor(Qt::yellow);
        tab->setOrder(0);
        tab->setButtonSizeName("Small");
        tab->setSoundChoice("None");
        struct Item
        {
            QString label;
            QString type;
            QString link;
        };
        // Reader and Tool are stored as "File" although they are applications, so these two types
        // should change. Gone points at a path that does not exist.
        const Item items[] = {
            {"Reader", "File", home + "/Apps/Reader.app"}, {"Tool", "File", home + "/Apps/tool"},
            {"Notes", "File", home + "/notes.txt"},        {"Projects", "Folder", home + "/Projects.app"},
            {"Mail", "App", "/Applications/Mail.app"},     {"Site", "Web Link", "http://www.example.org"},
            {"Ada", "Email", "mailto:ada@example.org"},    {"Team", "Group Email", "mailto:a@x.org,b@x.org"},
            {"Gone", "Unknown", home + "/gone.txt"},
        };
        for (const Item& i : items) {
            auto item = std::make_shared<KavelLauncherData>();
            item->setLabel(i.label);
            item->setDisplayLabelForWriting(i.label + " (shown)");
            item->setLinkType(i.type);
            item->setRawLink(i.link);
            item->setNotes("about " + i.label);
            item->setKlItemType("SomethingElse");
            // The picture, the click sound and the label font are filled in so that the test can
            // tell that the conversion drops them.
            item->setIconPicture(picture(Qt::blue));
            item->setImageSize({4, 4});
            item->setClickSound(ArchivedSound("click.aiff", "CLICK"));
            item->setLabelFont(QFont("DejaVu Sans", 11));
            item->setLaunchApp(i.label == "Notes" ? "/usr/bin/editor" : "");
            item->setNotFound(true); // not archived: reads back as found
            item->setUseDefaults(false);
            item->setSoundChoice(i.label == "Site" ? "Custom" : "Default");
            tab->getItemData().append(item);
        }
        // The second tab keeps the defaults of its constructor, which the test checks after
        // conversion.
        window->setTabData({tab, std::make_shared<KavelTabData>()});

        // The layout is nested: the outer archive is a list of two byte arrays, each an archive in
        // itself. The first holds the paths of skin bundles, the second the window object.
        const QByteArray bundles = ArchiveWriter::archive(QVariant(QVariantList{"/old/Nocturne.klskin"})).value();
        const QByteArray windowBlock = ArchiveWriter::archive(ArchiveObjectPtr(window)).value();
        const QString path = home + "/Old Dock.kldock";
        QFile file(path);
        // An ASSERT macro returns without a value, so it cannot be used in a function that returns
        // a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ArchiveWriter::archive(QVariant(QVariantList{bundles, windowBlock})).value());
        // The local QFile is destroyed on return, which flushes and closes it before the caller
        // reads the path.
        return path;
    }

    QString home;
    // Members are destroyed in reverse order, so the folder outlives the host and the skin manager
    // that was given its path.
    QTemporaryDir plugIns;
    std::unique_ptr<FakeDocumentHost> host;
    PanelsInstaller panels;
};

TEST_F(FirstFormatTest, AFirstFormatDockIsConvertedAndItsApplicationsFound)
{
    KavelDocument document(*host);
    ASSERT_TRUE(document.readFromFile(writeFirstFormatDock()));
    const KavelSkinDataPtr window = document.getWindowData();

    // These three values come from the conversion: "Nocturne" becomes "KLStandard", "Left" becomes
    // "Obsolete" and the version becomes 2.1. The window fields after them are as written.
    EXPECT_EQ(window->getType(), "KLStandard");
    EXPECT_EQ(window->getTabLocation(), "Obsolete");
    EXPECT_EQ(window->getVersion(), "2.1");
    EXPECT_EQ(window->getWindowFrameName(), "Main Dock");
    EXPECT_EQ(window->getWindowColor(), QColor(200, 10, 10));
    EXPECT_TRUE(window->getCanModifyBackground());
    EXPECT_FALSE(window->getUsingDefaultColor());
    EXPECT_EQ(window->getNotes(), "my dock");
    EXPECT_EQ(window->getCurrentView(), 1);
    EXPECT_EQ(window->getSkinName(), "Metal");
    EXPECT_EQ(window->getButtonSizeName(), "Large");
    EXPECT_EQ(window->getSpacing(), QSizeF(7, 9));

    ASSERT_EQ(window->getTabData().size(), 2);
    const KavelViewDataPtr tab = window->getTabData().at(0);
    EXPECT_EQ(tab->getLabel(), "Everything");
    EXPECT_EQ(tab->getNotes(), "all of it");
    EXPECT_EQ(tab->getColorPath(), "/pictures/sky.png");
    EXPECT_EQ(tab->getTabColor(), QColor(Qt::yellow));
    EXPECT_EQ(tab->getButtonSizeName(), "Small");
    EXPECT_EQ(tab->getSoundChoice(), "None");
    EXPECT_EQ(tab->getVersion(), "2.1");
    // A tab made with the old defaults keeps the home folder as its background path.
    EXPECT_EQ(window->getTabData().at(1)->getColorPath(), home);
    EXPECT_EQ(window->getTabData().at(1)->getLabel(), "Untitled");

    struct Expected
    {
        QString label;
        QString type;
    };
    // Rows are matched by index with the items in writeFirstFormatDock, so an item added there
    // needs a row here at the same place.
    const Expected expected[] = {
        {"Reader", "App"},  {"Tool", "App"},   {"Notes", "File"},        {"Projects", "Folder"}, {"Mail", "App"},
        {"Site", "Web Link"}, {"Ada", "Email"}, {"Team", "Group Email"}, {"Gone", "Unknown"},
    };
    const QList<KavelItemDataPtr>& items = tab->getItemData();
    // Must stop the test on a mismatch, as the loop indexes expected by the number of items read.
    ASSERT_EQ(items.size(), int(std::size(expected)));
    for (int i = 0; i < items.size(); ++i) {
        const KavelItemDataPtr& item = items.at(i);
        SCOPED_TRACE(item->getLabel().toStdString());
        EXPECT_EQ(item->getLabel(), expected[i].label);
        EXPECT_EQ(item->getType(), expected[i].type);
        EXPECT_EQ(item->getNotes(), "about " + expected[i].label);
        // Written as "SomethingElse": the old value is replaced, not kept.
        EXPECT_EQ(item->getKlItemType(), "Flinger");
        EXPECT_FALSE(item->getNotFound());
        // The old picture, sound and font are gone, so the flags that would call for a custom icon
        // or font must be off as well.
        EXPECT_FALSE(item->getCustomIcon());
        EXPECT_FALSE(item->getCustomFont());
        EXPECT_TRUE(item->getIconPicture().isNull());
        EXPECT_TRUE(item->getClickSound().isNull());
        EXPECT_FALSE(item->getLabelFont());
        EXPECT_EQ(item->getSoundChoice(), expected[i].label == "Site" ? "Custom" : "Default");
    }
    // Index 2 is Notes, the one item written with a launch application.
    EXPECT_EQ(items.at(2)->getLaunchApp(), "/usr/bin/editor");
    EXPECT_EQ(items.at(0)->getRawLink(), home + "/Apps/Reader.app");
}

TEST_F(FirstFormatTest, AConvertedDockIsSavedInTheCurrentFormatAndNotConvertedAgain)
{
    const QString path = writeFirstFormatDock();
    {
        KavelDocument document(*host);
        ASSERT_TRUE(document.readFromFile(path));
        // Pointed at an application but still "File": only a conversion would change that.
        document.getWindowData()->getTabData().at(0)->getItemData().at(2)->setRawLink(home + "/Apps/Reader.app");
        // Saves over the first-format file, so the second read finds just the current format at
        // this path.
        ASSERT_TRUE(document.saveToFile(path, KavelDocument::kDocumentType));
    }
    KavelDocument again(*host);
    ASSERT_TRUE(again.readFromFile(path));
    const KavelSkinDataPtr window = again.getWindowData();
    EXPECT_EQ(window->getVersion(), "2.1");
    EXPECT_EQ(window->getTabLocation(), "Obsolete");
    // The same link with the type "File" became "App" in the first conversion. Staying "File"
    // shows that no second one ran.
    EXPECT_EQ(window->getTabData().at(0)->getItemData().at(2)->getType(), "File");
}

TEST_F(FirstFormatTest, CurrentDocksOfVersionTwoGetTheApplicationTypeUpdateOnce)
{
    // A version of "2" and a missing version must both be treated as older than 2.1.
    for (const QString& version : {QString("2"), QString()}) {
        SCOPED_TRACE(version.toStdString());
        const QString path = home + "/Two.kldock";
        {
            KavelDocument document(*host);
            auto tab = KavelViewData::create();
            // The three links cover a "File" that is an application, a "File" that is not, and a
            // "Folder" whose name ends like an application's.
            for (const QString& link : {home + "/Apps/Reader.app", home + "/notes.txt", home + "/Projects.app"}) {
                auto item = KavelItemData::create();
                item->setType(link.endsWith("Projects.app") ? "Folder" : "File");
                item->setRawLink(link);
                tab->getItemData().append(item);
            }
            document.getWindowData()->setTabData({tab});
            // Set by hand before saving, so that the file carries the old mark and the next read
            // performs the update.
            document.getWindowData()->setVersion(version);
            ASSERT_TRUE(document.saveToFile(path, KavelDocument::kDocumentType));
        }
        KavelDocument read(*host);
        ASSERT_TRUE(read.readFromFile(path));
        const QList<KavelItemDataPtr>& items = read.getWindowData()->getTabData().at(0)->getItemData();
        EXPECT_EQ(items.at(0)->getType(), "App");
        EXPECT_EQ(items.at(1)->getType(), "File");
        EXPECT_EQ(items.at(2)->getType(), "Folder"); // only "File" items are looked at
        EXPECT_EQ(read.getWindowData()->getVersion(), "2.1");
    }
}

TEST_F(FirstFormatTest, OldItemsMadeFromAPathAreTypedByWhatIsThere)
{
    struct Case
    {
        QString path;
        QString type;
        QString label;
    };
    // The label is the file name without its suffix, and a path with nothing behind it still gets
    // one: missing.txt becomes "missing" with the type "Unknown".
    const Case cases[] = {
        {home + "/Apps/Reader.app", "App", "Reader"},
        {home + "/Apps", "Folder", "Apps"},
        {home + "/notes.txt", "File", "notes"},
        {home + "/missing.txt", "Unknown", "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        KavelLauncherData item;
        item.setAsFileButton(c.path);
        EXPECT_EQ(item.getLinkType(), c.type);
        EXPECT_EQ(item.getLabel(), c.label);
        EXPECT_EQ(item.getRawLink(), c.path);
    }
}

} // namespace
