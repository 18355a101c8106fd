/*
 * Drives KavelController the way a running desktop does: launching, quitting and reopening docks,
 * opening files, choosing a skin, and adding a link through the panel or the session bus. The
 * KavelLinks text rules that the add-link path relies on are tested first, without a controller.
 * The fixture supplies a fresh HOME, two built-in skins and fake panels, whose recorded alerts and
 * reviews stand in for what the user would see. Docks to reopen pass from one start to the next
 * through the KLDocsToOpen settings entry, whose keys name the files. RecordingSkin objects
 * attached to docks note the links and resets that reach them.
 */
#include "KavelController.h"

#include "Bundle.h"
#include "ControllerTestSupport.h"
#include "DockTestSupport.h"
#include "HostileFiles.h"
#include "KLSkinManager.h"
#include "KavelAddLinkPanel.h"
#include "KavelDocument.h"
#include "KavelLinks.h"
#include "KavelResources.h"
#include "KavelSkinChooser.h"
#include "NotificationCenter.h"
#include "PipeWatch.h"
#include "PropertyList.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using DockTestSupport::installedSkinsFolder;
using DockTestSupport::makeSkinBundle;

namespace {

// SUITE_TEST_DATA has to be a string literal, because it is joined to the rest of the path at
// compile time.
const QString kAddLinkCommand = QStringLiteral(SUITE_TEST_DATA "/../../../dock/app/Resources/kaveldock-addlink");

TEST(KavelLinksTest, EmailAndWebLinkTests)
{
    struct Case
    {
        QString text;
        bool email;
        bool web;
    };
    // Leading blanks are skipped before the tests, so "   @example.org" still fails for having
    // nothing in front of the "@". A "." directly after the "@" is enough, as in "ada@.org". The
    // scheme is matched without regard to case, and a mailto: address counts as both kinds.
    const Case cases[] = {
        {"ada@example.org", true, false},
        {"ada.lovelace@example.org", true, false},
        {"  ada@example.org", true, false},
        {"@example.org", false, false},
        {"   @example.org", false, false},
        {"ada@example", false, false},
        {"ada.lovelace@example", false, false}, // the "." must follow the "@"
        {"ada@.org", true, false},
        {"http://www.example.org", false, true},
        {"HTTPS://example.org", false, true},
        {"   ftp://files.example.org", false, true},
        {"News://news.example.org", false, true},
        {"mailto:ada@example.org", true, true},
        {"file:///home/ada/notes.txt", false, true},
        {"gopher://example.org", false, false},
        {"www.example.org", false, false},
        {"javascript:alert(1)", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(KavelLinks::isAnEmail(c.text), c.email);
        EXPECT_EQ(KavelLinks::isAWebLink(c.text), c.web);
        EXPECT_EQ(KavelLinks::isAValidLink(c.text), c.email || c.web);
    }
}

TEST(KavelLinksTest, WhatIsSentForALine)
{
    struct Case
    {
        QString text;
        bool email;
        QString link;
        QString display;
    };
    const Case cases[] = {
        {"www.example.org", false, "http://www.example.org", "example.org"},
        {"http://www.example.org/a", false, "http://www.example.org/a", "example.org/a"},
        {"HTTP://www.example.org", false, "HTTP://www.example.org", "example.org"},
        {"https://example.org/path", false, "https://example.org/path", "example.org/path"},
        {"example.org", false, "http://example.org", "example.org"},
        {"://www.example.org", false, "http://://www.example.org", "www.example.org"},
        {"ada@example.org", true, "mailto:ada@example.org", "ada@example.org"},
        {"mailto:ada@example.org", true, "mailto:ada@example.org", "ada@example.org"},
        {"http://ann@example.org/", false, "http://ann@example.org/", "ann@example.org/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const KavelLinks::Link link = KavelLinks::linkFor(c.text);
        EXPECT_EQ(link.email, c.email);
        EXPECT_EQ(link.link, c.link);
        EXPECT_EQ(link.display, c.display);
    }
    EXPECT_EQ(KavelLinks::firstLine("www.one.org\nwww.two.org"), "www.one.org");
    // A carriage return before the newline belongs to the line ending and must not stay on the end
    // of the link.
    EXPECT_EQ(KavelLinks::firstLine("www.one.org\r\nwww.two.org"), "www.one.org");
    EXPECT_EQ(KavelLinks::firstLine("single"), "single");
}

class KavelControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before everything else, as the library folders and the settings used below are
        // found through HOME.
        home = TestEnvironment::freshHome();
        builtIn = plugIns.path() + "/Skins";
        // These two names sort as KLStandard, then Nocturne, which fixes them as rows 0 and 1 of
        // the chooser in the tests below.
        makeSkinBundle(builtIn, "KLStandard", "TestSkinController");
        makeSkinBundle(builtIn, "Nocturne", "TestSkinController");
        // Lets KavelResources find pictures such as NoSkinImage.jpg in the source tree. The
        // setting is shared by the whole process, which is why TearDown clears it.
        KavelResources::setExtraResourceFolder(QStringLiteral(SUITE_TEST_DATA "/../../../dock/app/Resources"));
        controller = std::make_unique<KavelController>(std::make_shared<KLSkinManager>(plugIns.path()));
        controller->createLibraryDirectories();
    }
    void TearDown() override
    {
        // The controller goes first, while the resource folder that its windows draw on is still
        // set.
        controller.reset();
        KavelResources::setExtraResourceFolder({});
    }

    // A dock saved at path, left open.
    KavelDocument* savedDock(const QString& path, const QStringList& tabs = {"Web"})
    {
        KavelDocument* document = controller->makeUntitledDocument();
        // A reference into the document's own data, so clearing and appending here changes the
        // dock that is saved below.
        QList<KavelViewDataPtr>& tabData = document->getWindowData()->getTabData();
        tabData.clear();
        for (const QString& label : tabs) {
            auto tab = KavelViewData::create();
            tab->setLabel(label);
            tabData.append(tab);
        }
        // Callers pass paths in folders such as home + "/Docks" that nothing has made yet.
        QDir().mkpath(QFileInfo(path).path());
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(document->saveToFile(path, KavelDocument::kDocumentType));
        return document;
    }

    QString home;
    QTemporaryDir plugIns;
    QString builtIn;
    // Holds the fake panels that record alerts and reviews. Members are destroyed in reverse
    // order, so being declared before the controller lets it outlive the controller.
    PanelsInstaller panels;
    std::unique_ptr<KavelController> controller;
};

TEST_F(KavelControllerTest, LaunchMakesTheLibraryFoldersAndTitlesTheTooltipItem)
{
    // SetUp has already made the folders; removing them makes the call below do the work again.
    QDir(home + "/Library").removeRecursively();
    UserDefaults::standard().setBool("KLShowTooltips", true);
    controller->createLibraryDirectories();
    // The empty name stands for the KavelDock folder itself.
    for (const char* name : {"", "/Skins", "/SkinsInstalled", "/Icons", "/Backgrounds", "/Sounds"})
        EXPECT_TRUE(QFileInfo(home + "/Library/KavelDock" + name).isDir()) << name;

    KavelController other(std::make_shared<KLSkinManager>(plugIns.path()));
    // Launch without the bus entry, which only one test may take.
    other.createLibraryDirectories();
    // The setting is already true, yet the item keeps its first title: the title follows the
    // setting at launch, not at construction.
    EXPECT_EQ(other.tooltipMenuItem()->text(), "Show Tooltips");
    UserDefaults::standard().setBool("KLShowTooltips", true);
    QDBusConnection::sessionBus(); // the launch below registers nothing when there is no bus
    // Launching would take the bus entry, so this half runs only where there is no session bus to
    // take it on.
    if (!QDBusConnection::sessionBus().isConnected()) {
        other.applicationDidFinishLaunching();
        EXPECT_EQ(other.tooltipMenuItem()->text(), "Hide Tooltips");
    }
}

TEST_F(KavelControllerTest, ReopeningSkipsADeletedDockAndShowsNoChooser)
{
    const QString kept = home + "/Docks/Kept.kldock";
    const QString gone = home + "/Docks/Gone.kldock";
    savedDock(kept)->close();
    savedDock(gone)->close();
    // Runs whatever closing the docks has queued, so that the list is looked at after they are
    // really gone.
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller->documents().isEmpty());
    QFile::remove(gone);
    // The paths are the keys, and a QVariantMap is ordered by key. Gone.kldock therefore comes
    // before Kept.kldock, and the missing file must not end the reopening.
    UserDefaults::standard().setObject("KLDocsToOpen", QVariantMap{{gone, "nope"}, {kept, "nope"}});

    EXPECT_TRUE(controller->applicationOpenUntitledFile());
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(controller->documents().first()->fileName(), kept);
    EXPECT_FALSE(controller->skinChooser()->isVisible());
    // A dock that has been deleted is passed over without telling the user.
    EXPECT_TRUE(panels.fake->alerts.isEmpty());
}

TEST_F(KavelControllerTest, WithNothingToReopenTheChooserShows)
{
    // The entry is not empty, but its one file does not exist, and that counts as nothing to
    // reopen.
    UserDefaults::standard().setObject("KLDocsToOpen", QVariantMap{{home + "/Nowhere.kldock", "nope"}});
    EXPECT_TRUE(controller->applicationOpenUntitledFile());
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_TRUE(controller->skinChooser()->isVisible());
    EXPECT_EQ(controller->skinChooser()->skinNames(), (QStringList{"KLStandard", "Nocturne"}));
}

TEST_F(KavelControllerTest, QuittingRecordsOnlySavedDocksAndReviewsUnsavedOnes)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject("KLDocsToOpen", QVariantMap{{home + "/Old.kldock", "nope"}});
    controller->makeUntitledDocument();
    controller->makeUntitledDocument();
    // Neither dock has a change or a file, so the review passes without a question and has nothing
    // to record. The entry for Old.kldock is then removed altogether, not left behind as an empty
    // map.
    EXPECT_TRUE(controller->reviewUnsavedDocuments());
    EXPECT_FALSE(defaults.objectForKey("KLDocsToOpen").isValid());

    const QString saved = home + "/Docks/Saved.kldock";
    savedDock(saved);
    KavelDocument* edited = controller->makeUntitledDocument();
    // Marks the dock as changed without touching its data, which is what makes quitting ask about
    // it.
    edited->updateChangeCount(DocumentBase::ChangeDone);
    panels.fake->review = DocumentPanels::Review::Cancel;
    controller->terminate();
    // One question for four open docks: just the edited one has unsaved changes.
    EXPECT_EQ(panels.fake->reviews, 1);
    // The saved dock is recorded even though the quit was cancelled, and the untitled docks have
    // no path to record.
    EXPECT_EQ(defaults.dictionaryForKey("KLDocsToOpen"), (QVariantMap{{saved, "nope"}}));
    // Two untitled docks from the start of the test, the saved one and the edited one make four.
    EXPECT_EQ(controller->documents().size(), 4); // cancelled: every dock stays open
}

// A file manager renames an open dock's file; nothing in the dock changes. The next start and
// Revert to Saved find it under its new name.
TEST_F(KavelControllerTest, ADockRenamedWhileOpenIsRecordedAndRevertedByItsNewName)
{
    const QString before = home + "/Docks/Carmine.kldock";
    const QString after = home + "/Docks/Red.kldock";
    KavelDocument* dock = savedDock(before, {"Web"});
    ASSERT_TRUE(QFile::rename(before, after));

    // Besides reviewing, this call writes KLDocsToOpen, so it is the moment at which the new file
    // name has to be known.
    EXPECT_TRUE(controller->reviewUnsavedDocuments());
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("KLDocsToOpen"), (QVariantMap{{after, "nope"}}));
    EXPECT_EQ(dock->fileName(), after);

    dock->getWindowData()->getTabData().first()->setLabel("Edited");
    dock->updateChangeCount(DocumentBase::ChangeDone);
    // Renamed a second time, with no review in between, so the revert has to find the file by
    // itself.
    ASSERT_TRUE(QFile::rename(after, before));
    KavelPanelsInstaller kavelPanels;
    EXPECT_TRUE(dock->revertToSaved());
    // The dock pointer is not used after the revert; the document is taken from the controller's
    // list again, in case reverting has replaced it.
    ASSERT_EQ(controller->documents().size(), 1);
    KavelDocument* reverted = controller->documents().first();
    EXPECT_EQ(reverted->fileName(), before);
    EXPECT_EQ(reverted->getWindowData()->getTabData().first()->getLabel(), "Web");
    EXPECT_TRUE(panels.fake->alerts.isEmpty());
}

// The working folder of the process for as long as the object lives.
class WorkingFolder
{
public:
    // The member is initialised before the body runs, so it holds the folder from before the
    // change.
    explicit WorkingFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    // The working folder belongs to the whole process. Restoring it here also covers an ASSERT
    // that leaves the test early, so later tests do not start in a temporary folder that has been
    // deleted.
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString m_previous;
};

// Docks opened by a name relative to the folder KavelDock started in, and docks whose names hold
// what a settings file cannot carry as text, are open again at the next start, which runs in
// another folder and knows only what the settings file says.
TEST_F(KavelControllerTest, QuitAndStartFromAnotherFolderReopensEveryDock)
{
    // XML 1.0 has no way to carry U+0001, U+001B or U+FFFE, and its parsers turn a bare carriage
    // return into a newline. Blanks at either end could be lost to trimming. The "%41%2F" name has
    // to come back letter for letter: decoded, it would hold an "A" and a slash and name another
    // file.
    const QString names[] = {
        "Plain.kldock",
        QString("Tab") + QChar(0x01) + "Dock.kldock",
        QString("Esc") + QChar(0x1b) + "Del" + QChar(0x7f) + ".kldock",
        QString("Non") + QChar(0xfffe) + "char.kldock",
        "Two\nLines\r.kldock",
        " Spaced \t.kldock",
        "file:%41%2F%zz.kldock",
        QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x9a\xa2.kldock"),
    };
    QTemporaryDir started;
    QTemporaryDir elsewhere;
    QStringList expected;
    for (const QString& name : names) {
        const QString path = started.path() + "/docks/" + name;
        savedDock(path)->close();
        expected.append(path);
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller->documents().isEmpty());
    {
        // Covers opening and quitting, so "docks/Plain.kldock" means the file below started. What
        // gets recorded must be the full path, because the scope ends here and the next start has
        // another folder.
        const WorkingFolder folder(started.path());
        for (const QString& name : names)
            ASSERT_NE(controller->openDocumentWithContentsOfFile("docks/" + name, true), nullptr) << name.toStdString();
        controller->terminate();
    }
    const QString settings = UserDefaults::standard().path();
    // Reads the file from disk, not through UserDefaults, to see what has really been written.
    const std::optional<QVariant> written = PropertyList::read(settings);
    ASSERT_TRUE(written);
    // What a settings file held before stays readable: a plain name is kept as its plain path.
    EXPECT_TRUE(written->toMap().value("KLDocsToOpen").toMap().contains(started.path() + "/docks/Plain.kldock"));
    // Another reader finds every dock from the file alone: a plain path, or a file URL.
    const QString python = QStandardPaths::findExecutable("python3");
    // Without python3 this check is left out, and the rest of the test still runs.
    if (!python.isEmpty()) {
        QProcess reader;
        reader.start(python, {"-c",
                              "import os, plistlib, sys, urllib.parse\n"
                              "with open(sys.argv[1], 'rb') as f:\n"
                              "    docks = plistlib.load(f)['KLDocsToOpen']\n"
                              "paths = [urllib.parse.unquote_to_bytes(k[7:]) if k.startswith('file://')\n"
                              "         else os.fsencode(k) for k in docks]\n"
                              "print(sum(os.path.isfile(p) for p in paths))\n",
                              settings});
        ASSERT_TRUE(reader.waitForFinished(60000));
        EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray::number(qsizetype(std::size(names))))
            << reader.readAllStandardError().toStdString();
    }

    // The next start: the same settings file, read afresh, in another folder.
    controller.reset();
    // The old controller is gone by now, so nothing of it can write into the new HOME.
    const QString nextHome = TestEnvironment::freshHome();
    // Cuts the old HOME off the front: with "/tmp/a" as home, "/tmp/a/Library/Preferences/x.plist"
    // leaves "/Library/Preferences/x.plist". The folder is made first because QFile::copy makes
    // none.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(nextHome + settings.mid(home.size())).path()));
    ASSERT_TRUE(QFile::copy(settings, nextHome + settings.mid(home.size())));
    controller = std::make_unique<KavelController>(std::make_shared<KLSkinManager>(plugIns.path()));
    const WorkingFolder folder(elsewhere.path());
    EXPECT_TRUE(controller->applicationOpenUntitledFile());
    QStringList reopened;
    for (KavelDocument* document : controller->documents())
        reopened.append(document->fileName());
    // Both lists are sorted because the order in which docks reopen is not being tested.
    reopened.sort();
    expected.sort();
    EXPECT_EQ(reopened, expected);
    EXPECT_FALSE(controller->skinChooser()->isVisible());
}

TEST_F(KavelControllerTest, OpeningFilesByTheirExtension)
{
    const QString path = home + "/Docks/Home.kldock";
    KavelDocument* first = savedDock(path);
    // A file that is already open gives back its document and does not open a second one.
    EXPECT_EQ(controller->openDocumentWithContentsOfFile(path, true), first);
    EXPECT_EQ(controller->documents().size(), 1);

    QFile notes(home + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // An extension that the controller does not know is ignored quietly: no document and no alert.
    EXPECT_EQ(controller->openDocumentWithContentsOfFile(notes.fileName(), true), nullptr);
    EXPECT_TRUE(panels.fake->alerts.isEmpty());
    EXPECT_EQ(controller->documents().size(), 1);
}

TEST_F(KavelControllerTest, OpeningASkinInstallsItAndReloadsTheRegistry)
{
    const QString downloads = home + "/Downloads";
    const QString bundle = makeSkinBundle(downloads, "Carmine", "TestSkinController");
    EXPECT_FALSE(controller->getSkinManager()->availableSkins().contains("Carmine"));

    // Installing a skin gives no document, so null is the answer on success too. The alerts and
    // the installed folder tell whether it worked.
    EXPECT_EQ(controller->openDocumentWithContentsOfFile(bundle, true), nullptr);
    const QString installed = installedSkinsFolder() + "/Carmine.klskin";
    EXPECT_TRUE(QFileInfo(installed + "/Contents/Info.plist").isFile());
    // The link is copied as a link, not as the file it points to.
    EXPECT_TRUE(QFileInfo(installed + "/Contents/Linux/TestSkin").isSymLink());
    EXPECT_TRUE(QFileInfo(bundle).isDir()); // copied, not moved
    // The test never calls loadSkins itself; opening the skin has to do it.
    EXPECT_TRUE(controller->getSkinManager()->availableSkins().contains("Carmine"));
    ASSERT_TRUE(controller->getSkinManager()->getSkin("Carmine"));
    EXPECT_TRUE(panels.fake->alerts.isEmpty());

    // The same name again: the installed copy stays as it is and the user is told.
    const QString other = makeSkinBundle(home + "/Elsewhere", "Carmine", "PlainWindowController");
    EXPECT_EQ(controller->openDocumentWithContentsOfFile(other, true), nullptr);
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_EQ(panels.fake->alerts.first().title, "Error");
    EXPECT_TRUE(panels.fake->alerts.first().message.contains("already installed"));
    // The second bundle was made with another principal class, so this value tells which of the
    // two is installed.
    const std::optional<QVariant> info = PropertyList::read(installed + "/Contents/Info.plist");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toMap().value("NSPrincipalClass").toString(), "TestSkinController");
    // Hidden entries are listed as well, so a half-made copy under a temporary name would show up
    // here.
    EXPECT_EQ(QDir(installedSkinsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Carmine.klskin"});
}

TEST_F(KavelControllerTest, ASkinThatFailsToCopyLeavesNothingBehind)
{
    const QString bundle = makeSkinBundle(home + "/Downloads", "Broken", "TestSkinController");
    // A socket cannot be copied as a file, not even by root.
    const QByteArray socketPath = QFile::encodeName(bundle + "/Contents/Resources/socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that one zero byte from the cleared structure remains after the path and
    // ends it.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding creates the socket's entry in the folder, and that entry stays when the descriptor
    // is closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    const QStringList before = controller->getSkinManager()->availableSkins();

    EXPECT_EQ(controller->openDocumentWithContentsOfFile(bundle, true), nullptr);
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_TRUE(panels.fake->alerts.first().message.contains("Broken.klskin"));
    // Counts hidden entries too: the files copied before the socket was reached must be gone,
    // whatever name they were under.
    EXPECT_TRUE(QDir(installedSkinsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(controller->getSkinManager()->availableSkins(), before);
}

TEST_F(KavelControllerTest, TheChooserShowsTheSelectedSkinAndMakesTheDock)
{
    // The chooser looks in the bundle's Resources folder for a description and a picture, both
    // named after the skin.
    const QString resources = builtIn + "/Nocturne.klskin/Contents/Resources";
    PropertyList::write(QVariantMap{{"Description", "Dark metal, brushed."}}, resources + "/Nocturne.strings");
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(resources + "/Nocturne.jpg"));

    // A new dock begins with the chooser; no document exists until a skin has been chosen.
    controller->newDocument();
    KavelSkinChooser* chooser = controller->skinChooser();
    ASSERT_TRUE(chooser->isVisible());
    ASSERT_EQ(chooser->selectedRow(), 0);
    EXPECT_EQ(chooser->description(), "No description is available for this skin");
    EXPECT_EQ(chooser->picture(), KavelResources::image("NoSkinImage.jpg"));

    chooser->list()->setCurrentRow(1);
    EXPECT_EQ(chooser->description(), "Dark metal, brushed.");
    // Size alone is compared, since JPEG does not keep the exact colours of the filled image. The
    // picture is handed out unscaled.
    EXPECT_EQ(chooser->picture().size(), QSize(64, 40));

    QTest::mouseClick(chooser->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(controller->getSkinType(), "Nocturne");
    EXPECT_EQ(controller->documents().first()->getWindowData()->getType(), "Nocturne");
    EXPECT_FALSE(chooser->isVisible());
}

// A start reads the chooser's first picture on another thread while the bus answers. The chooser
// that takes it is, pixel for pixel, the one that reads the picture itself, before and after
// the selection moves.
TEST_F(KavelControllerTest, TheFirstPictureReadAheadShowsAsThePictureReadAtOnce)
{
    // Colour changes with both x and y, so a picture that is shifted or scaled differently cannot
    // pass for the right one. Red runs from 0 to 172 * 255 / 173 = 253, green from 0 to 300 * 255
    // / 301 = 254.
    QImage tall(173, 301, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y) {
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, qRgb(x * 255 / tall.width(), y * 255 / tall.height(), (x * y) % 256));
    }
    struct Case
    {
        const char* name;
        QString picture; // of the first skin; empty: none
        // A QString, unlike name, because the comparisons further down must compare the text and
        // not two pointers.
        QString principalClass;
    };
    const QString tallFile = home + "/tall.jpg";
    ASSERT_TRUE(tall.save(tallFile));
    const Case cases[] = {
        {"a skin's own picture", SUITE_TEST_DATA "/../../../dock/skins/quillon/Resources/Quillon.jpg", "TestSkinController"},
        {"a picture taller than the frame", tallFile, "TestSkinController"},
        {"no picture", {}, "TestSkinController"},
        {"a first skin that is refused", tallFile, "PlainWindowController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Amber sorts before Birch, so it is row 0 and its picture is the one that is read ahead.
        const QString first = makeSkinBundle(folder.path() + "/Skins", "Amber", c.principalClass);
        const QString second = makeSkinBundle(folder.path() + "/Skins", "Birch", "TestSkinController");
        if (!c.picture.isEmpty())
            ASSERT_TRUE(QFile::copy(c.picture, first + "/Contents/Resources/Amber.jpg"));
        ASSERT_TRUE(QFile::copy(tallFile, second + "/Contents/Resources/Birch.jpg"));
        PropertyList::write(QVariantMap{{"Description", "Warm wood."}}, first + "/Contents/Resources/Amber.strings");

        // What the chooser showed at one moment. The values are copies, because the controller and
        // its chooser are gone by the time the two runs are compared.
        struct Seen
        {
            int row;
            QString description;
            QImage picture;
            QImage window;
        };
        // The chooser at the start, on the second skin and on the first again.
        const auto run = [&folder](bool readAhead) {
            // Hides the fixture's controller. Each run has its own, so nothing that one run has
            // loaded can help the other.
            KavelController controller(std::make_shared<KLSkinManager>(folder.path()));
            // Must come before applicationOpenUntitledFile, which brings up the chooser that takes
            // the picture.
            if (readAhead)
                controller.readFirstSkinPictureAhead();
            controller.applicationOpenUntitledFile();
            KavelSkinChooser* chooser = controller.skinChooser();
            std::vector<Seen> seen;
            // The grabs need a window that is on screen. A fatal assertion cannot be used in a
            // lambda that returns a value, so failure gives an empty list, and the size checks
            // after the runs catch it.
            if (!QTest::qWaitForWindowExposed(chooser))
                return seen;
            // Zero stands for no key, which gives the first look before anything is pressed. Down
            // then moves to row 1 and Up returns to row 0.
            for (const int key : {0, int(Qt::Key_Down), int(Qt::Key_Up)}) {
                if (key)
                    QTest::keyClick(chooser->list(), Qt::Key(key));
                seen.push_back({chooser->selectedRow(), chooser->description(), chooser->picture(), chooser->grab().toImage()});
            }
            return seen;
        };
        const std::vector<Seen> eager = run(false);
        const std::vector<Seen> ahead = run(true);
        // Fatal, as the loop below indexes three moments in both lists.
        ASSERT_EQ(eager.size(), 3u);
        ASSERT_EQ(ahead.size(), 3u);
        for (size_t moment = 0; moment < 3; ++moment) {
            SCOPED_TRACE(moment);
            EXPECT_EQ(ahead[moment].row, eager[moment].row);
            EXPECT_EQ(ahead[moment].description, eager[moment].description);
            EXPECT_EQ(ahead[moment].picture, eager[moment].picture);
            EXPECT_EQ(ahead[moment].window, eager[moment].window);
        }
        // Rows, texts and pictures are checked for the eager run alone; the loop above has already
        // shown that the other run equals it.
        EXPECT_EQ(eager[0].row, 0);
        EXPECT_EQ(eager[1].row, 1);
        // A skin that is refused does not get its description shown either, although its strings
        // file is there.
        EXPECT_EQ(eager[0].description, QString(c.principalClass == "TestSkinController" ? "Warm wood." : "No description is available for this skin"));
        if (c.picture.isEmpty() || c.principalClass != "TestSkinController")
            EXPECT_EQ(eager[0].picture, KavelResources::image("NoSkinImage.jpg"));
        else
            EXPECT_EQ(eager[0].picture, QImage(c.picture));
        // Birch has the same picture in all the cases, so this also checks that moving on from a
        // refused or pictureless skin works.
        EXPECT_EQ(eager[1].picture, QImage(tallFile));
    }
}

// A skin whose picture is a named pipe (a device, a folder, a giant, a link to one) makes the
// chooser show the picture for none, whether the start read it ahead or not: nothing waits on the
// pipe, and the chooser comes up.
TEST_F(KavelControllerTest, ASkinPictureThatIsNoRegularFileLeavesTheChooserAnswering)
{
    // The size is 4 * 1073741824 + 1 = 4294967297 bytes, more than 32 bits can hold: cut to 32
    // bits it would look like 1. The shift is made on a qint64 because 4 << 30 does not fit in an
    // int.
    const QList<HostileFiles::Case> cases = HostileFiles::make(
        home + "/hostile", "Skins/Amber.klskin/Contents/Resources/Amber.jpg", (qint64(4) << 30) + 1, false);
    const QStringList pipes = HostileFiles::pipesOf(cases);
    ASSERT_EQ(pipes.size(), 1);
    // Starts watching before the first chooser exists, so that a brief opening is noticed as well.
    PipeWatch watch(pipes);
    for (const HostileFiles::Case& c : cases) {
        // Each case's folder is a plug-ins folder holding one skin, its picture the hostile file.
        const QString plugIns = c.path.left(c.path.indexOf("/Skins/Amber.klskin/"));
        // The hostile picture is already in place; this puts the rest of the bundle around it.
        makeSkinBundle(plugIns + "/Skins", "Amber", "TestSkinController");
        for (const bool readAhead : {false, true}) {
            SCOPED_TRACE(c.name.toStdString() + (readAhead ? ", read ahead" : ", read at once"));
            KavelController controller(std::make_shared<KLSkinManager>(plugIns));
            if (readAhead)
                controller.readFirstSkinPictureAhead();
            controller.applicationOpenUntitledFile();
            KavelSkinChooser* chooser = controller.skinChooser();
            // Opening a named pipe for reading normally blocks until something opens it for
            // writing. A chooser that tried would hang here and never be exposed.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
            EXPECT_EQ(chooser->skinNames(), QStringList{"Amber"});
            EXPECT_EQ(chooser->picture(), KavelResources::image("NoSkinImage.jpg"));
            // Not being stuck is not enough: an opening that does not block would also get past
            // the wait above, and this count would show it.
            EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
        }
    }
}

// Before it knows whether it is the one KavelDock, a start guesses from the settings file whether
// the chooser comes first, and leaves the file as it is, even a damaged one.
TEST_F(KavelControllerTest, AStartGuessesTheChooserWithoutTouchingTheSettings)
{
    const QString settings = home + "/Library/Preferences/" + UserDefaults::applicationDomain() + ".plist";
    const QString kept = home + "/Docks/Kept.kldock";
    QDir().mkpath(home + "/Docks");
    // The dock file stays empty, so the guess may rest on the file being there and not on its
    // contents.
    QFile dock(kept);
    ASSERT_TRUE(dock.open(QIODevice::WriteOnly));
    dock.close();
    struct Case
    {
        const char* name;
        QByteArray file; // empty: no settings file
        bool chooser;
    };
    // Writes the property list by hand, not through UserDefaults, so that the exact bytes are
    // known and can be compared afterwards.
    const auto docs = [](const QString& path) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>KLDocsToOpen</key><dict><key>"
               + path.toUtf8() + "</key><string>nope</string></dict></dict></plist>\n";
    };
    const Case cases[] = {
        {"no settings", {}, true},
        {"a dock to reopen", docs(kept), false},
        {"only a dock that is gone", docs(home + "/Gone.kldock"), true},
        {"damaged settings", "<?xml version=\"1.0\"?><plist><dict><key>KLDocsTo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole folder, so that neither the file of the case before nor anything left
        // beside it is counted in this one.
        QDir(home + "/Library/Preferences").removeRecursively();
        if (!c.file.isEmpty()) {
            QDir().mkpath(QFileInfo(settings).path());
            // The file is closed when this block ends, so its bytes are on disk before the guess
            // is made.
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        // One controller answers for all four cases, so it has to look at the file each time and
        // cannot keep an earlier answer.
        EXPECT_EQ(controller->startShowsSkinChooser(), c.chooser);
        // Lists hidden files too, so a lock, a backup or a renamed copy of the damaged file would
        // be seen. In the first case the folder does not exist, and the list is empty.
        const QStringList left = QDir(home + "/Library/Preferences").entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.file.isEmpty() ? QStringList() : QStringList{QFileInfo(settings).fileName()});
        QFile file(settings);
        // A damaged file must also keep its bytes: it is neither repaired nor replaced by an empty
        // one.
        if (!c.file.isEmpty() && file.open(QIODevice::ReadOnly))
            EXPECT_EQ(file.readAll(), c.file);
    }
}

// With docks to reopen no chooser shows at the start, and the picture read for it is dropped: the
// chooser shown later reads the picture as it is then.
TEST_F(KavelControllerTest, APictureReadAheadForAChooserThatDidNotShowIsNotShownLater)
{
    // KLStandard is row 0 of the chooser, so this is the picture that is read ahead.
    const QString picture = builtIn + "/KLStandard.klskin/Contents/Resources/KLStandard.jpg";
    QImage before(64, 40, QImage::Format_RGB32);
    before.fill(Qt::darkGreen);
    ASSERT_TRUE(before.save(picture));
    const QString kept = home + "/Docks/Kept.kldock";
    savedDock(kept)->close();
    QCoreApplication::processEvents();
    UserDefaults::standard().setObject("KLDocsToOpen", QVariantMap{{kept, "nope"}});

    // Reads the green picture while the settings already name a dock to reopen, so the chooser
    // that it was meant for does not appear.
    controller->readFirstSkinPictureAhead();
    controller->applicationOpenUntitledFile();
    ASSERT_EQ(controller->documents().size(), 1);
    QImage after(80, 50, QImage::Format_RGB32);
    after.fill(Qt::darkRed);
    // Written over the same path, so a picture kept by file name would still be the old one.
    ASSERT_TRUE(after.save(picture));

    controller->newDocument();
    ASSERT_TRUE(controller->skinChooser()->isVisible());
    EXPECT_EQ(controller->skinChooser()->picture(), QImage(picture));
    // The old picture was 64 by 40, so the size alone tells the two apart.
    EXPECT_EQ(controller->skinChooser()->picture().size(), QSize(80, 50));
}

TEST_F(KavelControllerTest, WithNoSkinTheChooserMakesNoDock)
{
    QTemporaryDir empty;
    // The installed-skins folder of the fresh HOME is empty as well, so this controller has no
    // skin from either place.
    KavelController bare(std::make_shared<KLSkinManager>(empty.path()));
    bare.newDocument();
    EXPECT_EQ(bare.skinChooser()->selectedRow(), -1);
    EXPECT_FALSE(bare.skinChooser()->chooseButton()->isEnabled());
    // Called directly, since the disabled button cannot be clicked. With row -1 there is no skin
    // to make a dock from, and the call must do nothing.
    bare.okCreateNewWindow();
    EXPECT_TRUE(bare.documents().isEmpty());
}

TEST_F(KavelControllerTest, AddLinkWithNoDockOpenSaysSoWhateverTheTextsLength)
{
    // The second text is one character over the limit. It has to give the same message as the
    // short one, so the check for open docks comes before the check of the length.
    const QString texts[] = {"www.example.org", QString(KavelController::kMaxLinkLength + 1, QLatin1Char('a'))};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        // Cleared in each round so that the count of one below belongs to this text alone.
        panels.fake->alerts.clear();
        controller->serviceAddLink(text);
        ASSERT_EQ(panels.fake->alerts.size(), 1);
        EXPECT_EQ(panels.fake->alerts.first().title, "Error");
        EXPECT_EQ(panels.fake->alerts.first().message, "Sorry but no docks are open.  You cannot add a link to KavelDock.");
        EXPECT_FALSE(controller->addLinkPanel()->isVisible());
    }
}

TEST_F(KavelControllerTest, TheLinkGoesToThePickedDockOnly)
{
    // Two docks of the same name in different folders.
    RecordingSkin* first = RecordingSkin::attachTo(*savedDock(home + "/A/Home.kldock", {"Web", "Mail"}));
    // Both docks have a Mail tab as their second one, so the tab's label cannot tell which dock
    // has received the link.
    RecordingSkin* second = RecordingSkin::attachTo(*savedDock(home + "/B/Home.kldock", {"Links", "Mail"}));

    controller->serviceAddLink("www.example.org\nsecond line");
    KavelAddLinkPanel* panel = controller->addLinkPanel();
    ASSERT_TRUE(panel->isVisible());
    // The field keeps the whole text; the cut to the first line is made when the link is sent.
    EXPECT_EQ(panel->linkField()->text(), "www.example.org\nsecond line");
    ASSERT_EQ(panel->dockColumn()->count(), 2);
    EXPECT_EQ(panel->dockColumn()->item(0)->text(), "Home");
    EXPECT_EQ(panel->dockColumn()->item(1)->text(), "Home");
    // The first dock is already picked when the panel opens, and the tab column lists its tabs,
    // but no tab is picked.
    EXPECT_EQ(panel->dockColumn()->currentRow(), 0);
    EXPECT_EQ(panel->tabColumn()->count(), 2);

    // No tab picked yet: nothing happens and the panel stays.
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());

    panel->dockColumn()->setCurrentRow(1);
    // The tab column now belongs to the second dock. Its count is the same as before, so the label
    // in the next check is what shows the change.
    ASSERT_EQ(panel->tabColumn()->count(), 2);
    EXPECT_EQ(panel->tabColumn()->item(0)->text(), "Links");
    panel->tabColumn()->setCurrentRow(1);
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);

    EXPECT_TRUE(first->links.isEmpty());
    EXPECT_EQ(second->links, (QList<RecordingSkin::Link>{{"web", "http://www.example.org", "example.org", "Mail"}}));
    EXPECT_FALSE(panel->isVisible());
}

// Escape is the panel's Cancel: it closes and adds nothing.
TEST_F(KavelControllerTest, EscapeClosesTheAddLinkPanelWithoutAddingTheLink)
{
    RecordingSkin* skin = RecordingSkin::attachTo(*savedDock(home + "/Home.kldock", {"Web"}));
    controller->serviceAddLink("www.example.org");
    KavelAddLinkPanel* panel = controller->addLinkPanel();
    ASSERT_TRUE(panel->isVisible());
    // With a link and a tab in place the panel is ready to add, so it is Escape alone that keeps
    // the link from being sent.
    panel->tabColumn()->setCurrentRow(0);
    panel->activateWindow();
    // The key goes to the text field, which has to let Escape through to the panel.
    QTest::keyClick(panel->linkField(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(skin->links.isEmpty());
}

TEST_F(KavelControllerTest, AnAddressIsSentAsAnEmailLink)
{
    RecordingSkin* skin = RecordingSkin::attachTo(*savedDock(home + "/Home.kldock", {"People"}));
    // Opens the panel without any text, unlike serviceAddLink, which fills the field.
    controller->getAddLinkPanel();
    KavelAddLinkPanel* panel = controller->addLinkPanel();
    EXPECT_TRUE(panel->linkField()->text().isEmpty());
    panel->tabColumn()->setCurrentRow(0);
    QTest::mouseClick(panel->addButton(), Qt::LeftButton); // empty text: nothing
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClicks(panel->linkField(), "ada@example.org");
    // The rectangle is in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the list.
    const QPoint cell = panel->tabColumn()->visualItemRect(panel->tabColumn()->item(0)).center();
    QTest::mouseClick(panel->tabColumn()->viewport(), Qt::LeftButton, {}, cell);
    // A double click on a tab adds the link without the Add button. The comparison below expects
    // exactly one link, so the single click before it must not add one.
    QTest::mouseDClick(panel->tabColumn()->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(skin->links,
              (QList<RecordingSkin::Link>{{"email", "mailto:ada@example.org", "ada@example.org", "People"}}));
}

TEST_F(KavelControllerTest, AScreenChangeAsksEveryDockToFindItsPlace)
{
    RecordingSkin* a = RecordingSkin::attachTo(*controller->makeUntitledDocument());
    RecordingSkin* b = RecordingSkin::attachTo(*controller->makeUntitledDocument());
    controller->applicationDidChangeScreenParameters();
    // Exactly one reset for each dock: a second one would mean that the change had been handed on
    // twice.
    EXPECT_EQ(a->resets, 1);
    EXPECT_EQ(b->resets, 1);
}

// The add-link entry as a desktop shortcut calls it: the command in a process of its own,
// over the session bus (ctest runs under dbus-run-session).
TEST_F(KavelControllerTest, TheAddLinkCommandReachesTheRunningDockOverTheBus)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    if (QStandardPaths::findExecutable("dbus-send").isEmpty())
        GTEST_SKIP() << "dbus-send is not installed";
    // A bus name has one owner at a time, so the call is repeated for up to five seconds in case
    // another process still holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->registerServicesProvider(); }, 5000));

    const auto run = [](const QString& text) {
        QProcess command;
        command.start(kAddLinkCommand, {text});
        // Waiting has to keep this thread's events running, because the controller that answers
        // the command lives in it. QProcess::waitForFinished would block them, and the command
        // would get no reply.
        const bool finished = QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, 15000);
        EXPECT_TRUE(finished);
        // A crash gives -1, so it cannot be mistaken for the 0 that the callers expect.
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    };

    // The command succeeds once the text is delivered. That no dock is open is told to the user by
    // an alert, not by the exit code.
    EXPECT_EQ(run("www.example.org"), 0);
    // The alert may come up after the command has ended, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panels.fake->alerts.isEmpty(); }, 5000));
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_EQ(panels.fake->alerts.first().title, "Error");

    RecordingSkin* skin = RecordingSkin::attachTo(*savedDock(home + "/Home.kldock", {"Web"}));
    // Quotes, a comma and "string:" all mean something to a shell or to dbus-send's typed
    // arguments. The text must arrive as one piece, with none of them interpreted.
    EXPECT_EQ(run("https://www.example.org/it's \"quoted\", string:x"), 0);
    KavelAddLinkPanel* panel = controller->addLinkPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    EXPECT_EQ(panel->linkField()->text(), "https://www.example.org/it's \"quoted\", string:x");
    panel->tabColumn()->setCurrentRow(0);
    // Adds the link directly, without a click on the button; the dock that was picked when the
    // panel opened is the one that gets it.
    controller->addLinkViaService();
    ASSERT_EQ(skin->links.size(), 1);
    EXPECT_EQ(skin->links.first().display, "example.org/it's \"quoted\", string:x");
}

} // namespace
