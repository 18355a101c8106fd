/*
 * Tests the path from a disc in the menu to a record in the cache, with real worker threads
 * talking to a CDDBTestServer. Building the menu with discPart, or mounting a disc, starts a
 * lookup for a disc that is not cached; the worker stores the record, and a later menu shows it.
 * Because this happens in the background, the tests first wait for the cache, the connection count
 * or the thread list and only then check results. Where nothing should happen, they wait a fixed
 * time and compare the connection count.
 */
#include "CDDBTestServer.h"
#include "DiscdeckFixture.h"
#include "LookupPrefsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>

namespace {

// Points the dockling at a local server for each test. The limits are shared by all lookup threads
// of the process, so they are saved and put back.
class LookupTest : public DiscdeckFixture
{
protected:
    void SetUp() override
    {
        DiscdeckFixture::SetUp();
        CDDBLimits& limits = CAudioCDCDDBThread::Limits();
        saved = limits;
        // Long enough that a lookup on a held server keeps waiting instead of timing out in the
        // middle of a test.
        limits.readTimeoutMs = 10000;
        limits.connectTimeoutMs = 2000;
        dockling->LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), server.port(), true);
    }
    void TearDown() override
    {
        // A test may end with the server still held. Letting go first allows waiting workers to
        // finish while the base class tears down, and the limits are restored only after that.
        server.hold(false);
        DiscdeckFixture::TearDown();
        CAudioCDCDDBThread::Limits() = saved;
    }

    // Stores a match and its record for the disc. The client sends the first two words of the
    // match back in its read command, so both entries must use the same "misc" and key.
    void serve(const QString& name, const QByteArray& title)
    {
        const QByteArray key = keyOf(name).toLatin1();
        server.addMatch(QString::fromLatin1(key), "misc " + key + " " + title);
        server.addRecord("misc " + key, "# xmcd\r\nDISCID=" + key + "\r\nDTITLE=" + title + "\r\nTTITLE0=First Song\r\n");
    }

    // Tells whether a lookup worker is still listed. The list is changed by other threads and may
    // be read only under ThreadLock. A record can be in the cache before its worker has left the
    // list, so tests often wait for both.
    static bool running()
    {
        std::lock_guard<std::mutex> lock(CDocklingThread::ThreadLock());
        return !CDocklingThread::sThreadList.empty();
    }

    CDDBTestServer server;
    CDDBLimits saved;
};

TEST_F(LookupTest, AMissIsFetchedOnceAndShownFromTheCacheAfter)
{
    addDisc("Fetched", {30, 40});
    serve("Fetched", "Artist / Fetched Album");
    // The first menu does not wait for the network: it shows the disc's own name and leaves the
    // lookup running behind it.
    EXPECT_EQ(discPart().value(0), "Fetched [on]");
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Fetched")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    const QStringList shown = discPart();
    EXPECT_EQ(shown.value(0), "Artist / Fetched Album [on]");
    // Entry 2 is the first track: its 30 seconds come from the disc and its title from the fetched
    // record.
    EXPECT_EQ(shown.value(2), "01 - [00:30] - First Song");
    // The record as the server sent it, with its end, in the domain's file.
    const std::optional<QString> record = cache->record(keyOf("Fetched"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->endsWith(".\r\n"));
    EXPECT_TRUE(QFile::exists(CDDBCache::defaultPath()));
    // A hit asks nobody.
    const int asked = server.connections();
    discPart();
    QTest::qWait(100);
    EXPECT_EQ(server.connections(), asked);
}

TEST_F(LookupTest, LookupsOffReadTheCacheOnly)
{
    addDisc("Quiet", {30});
    serve("Quiet", "Never Fetched");
    dockling->LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), server.port(), false);
    // The menu build and the mount are separate ways to start a lookup, so both are tried with
    // lookups switched off.
    discPart();
    dockling->DiskMounted(volumes->volumes().value(0).refNum);
    QTest::qWait(300);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(cache->contains(keyOf("Quiet")));
}

// The settings LookupPrefs saves for this user decide where the player asks.
TEST_F(LookupTest, TheUsersSavedSettingsAreWhereLookupsGo)
{
    addDisc("Saved", {30});
    serve("Saved", "Artist / Saved Album");
    // These settings lead nowhere: another port, and lookups off. The lookup can succeed only if
    // ChangePreferences takes over what the file says.
    dockling->LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), 9, false);
    ASSERT_TRUE(LookupPrefsFile::write(LookupPrefsFile::userPath(), {"127.0.0.1", server.port(), true}));
    dockling->LookupPrefs().ChangePreferences();
    EXPECT_EQ(dockling->LookupPrefs().GetPort(), server.port());
    ASSERT_TRUE(dockling->LookupPrefs().GetEnableNetLookups());
    discPart();
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Saved")), 5000);
    EXPECT_EQ(discPart().value(0), "Artist / Saved Album [on]");
}

TEST_F(LookupTest, ALookupAlreadyRunningIsNotStartedAgain)
{
    addDisc("Once", {30});
    serve("Once", "Only Once");
    // A held server accepts the connection but sends no greeting, so the worker stays in its
    // lookup until the hold ends.
    server.hold(true);
    discPart();
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 3000);
    // Running lookups are found by disc ID, so the test computes the ID from the same volume.
    uint32_t id = 0;
    ASSERT_EQ(dockling->Drives().CDDB().ComputeCDDBDiskID(volumes->volumes().value(0), &id), carbon::kNoErr);
    EXPECT_TRUE(CAudioCDCDDBThread::LookupAlreadyStarted(id));
    // Menu builds and a second mount while it runs start nothing more.
    discPart();
    dockling->DiskMounted(volumes->volumes().value(0).refNum);
    QTest::qWait(200);
    EXPECT_EQ(server.connections(), 1);
    server.hold(false);
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Once")), 5000);
    // The worker must be gone before the next mount. Otherwise the check for a running lookup
    // could stop the new one, and the test would not show that the cache does.
    QTRY_VERIFY_WITH_TIMEOUT(!CAudioCDCDDBThread::LookupAlreadyStarted(id), 5000);
    // Cached now: a mount starts no worker.
    dockling->DiskMounted(volumes->volumes().value(0).refNum);
    QTest::qWait(200);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(LookupTest, TwoDiscsLookedUpTogetherAreBothCached)
{
    addDisc("Left", {30});
    addDisc("Right", {40, 41});
    serve("Left", "Left Album");
    serve("Right", "Right Album");
    server.hold(true);
    discPart();
    // Two connections at the same time prove that the lookups run side by side, not one after the
    // other.
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 2, 3000);
    // Both answer at once: two workers store into the one cache.
    server.hold(false);
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    EXPECT_TRUE(cache->contains(keyOf("Left")));
    EXPECT_TRUE(cache->contains(keyOf("Right")));
    // Read back from the file by a fresh reader.
    std::mutex other;
    CDDBCache fresh(other);
    EXPECT_TRUE(fresh.contains(keyOf("Left")));
    EXPECT_TRUE(fresh.contains(keyOf("Right")));
    EXPECT_EQ(discPart().mid(0, 2), QStringList({"Left Album [on]", "Right Album"}));
}

// A title with control characters is stored so that the cache file stays a property list: the
// next menus show every disc from the cache and nobody is asked again.
TEST_F(LookupTest, ATitleWithControlCharactersKeepsTheOtherDiscsCached)
{
    addDisc("Plain", {30});
    addDisc("Noisy", {40, 41});
    serve("Plain", "Plain Album");
    // The literal is split because A is a hexadecimal digit: in one piece, the last escape would
    // swallow the first letter of Album.
    serve("Noisy", "Noisy \x01\x02\x1b\x07" "Album");
    discPart();
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Plain")) && cache->contains(keyOf("Noisy")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    const int asked = server.connections();

    std::mutex other;
    CDDBCache fresh(other);
    EXPECT_TRUE(fresh.contains(keyOf("Plain")));
    const std::optional<QString> noisy = fresh.record(keyOf("Noisy"));
    ASSERT_TRUE(noisy);
    // Each of the four control characters becomes one U+FFFD, so the title keeps its length.
    EXPECT_TRUE(noisy->contains(QStringLiteral("DTITLE=Noisy \uFFFD\uFFFD\uFFFD\uFFFDAlbum\r\n")));
    const QStringList shown = discPart();
    // The test does not depend on which of the two discs is marked as on, so either form will do.
    EXPECT_TRUE(shown.contains("Plain Album [on]") || shown.contains("Plain Album")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Noisy \uFFFD\uFFFD\uFFFD\uFFFDAlbum [on]"))
                || shown.contains(QStringLiteral("Noisy \uFFFD\uFFFD\uFFFD\uFFFDAlbum")))
        << shown.join('|').toStdString();
    QTest::qWait(200);
    EXPECT_EQ(server.connections(), asked);
    // A file set aside here would mean that the cache had written something it could not read
    // back.
    EXPECT_TRUE(QDir(QFileInfo(CDDBCache::defaultPath()).absolutePath())
                    .entryList({"*.damaged-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A cache file that cannot be read is kept aside for the user, never rewritten from empty.
TEST_F(LookupTest, AnUnreadableCacheIsSetAsideAndTheCacheStartsEmpty)
{
    const QString path = CDDBCache::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A raw 0x01 byte is not allowed in XML 1.0, so the parser rejects the file although its tags
    // are well formed.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>1</key><string>\x01</string></dict></plist>";
    {
        // The inner block closes the file, and so flushes it, before the lookup begins.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    addDisc("Anew", {30});
    serve("Anew", "Anew Album");
    discPart();
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Anew")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);

    const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                  .entryList({QFileInfo(path).fileName() + ".damaged-*"}, QDir::Files | QDir::Hidden);
    // One copy with the same bytes means that the file was moved away once, and not again when the
    // new record was stored.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    std::mutex other;
    CDDBCache fresh(other);
    EXPECT_TRUE(fresh.contains(keyOf("Anew")));
}

TEST_F(LookupTest, ABadReplyCachesNothingAndTheNextMenuTriesAgain)
{
    addDisc("Unlucky", {30});
    serve("Unlucky", "Later");
    server.setMode(CDDBTestServer::Mode::CloseMidReply);
    discPart();
    // The count shows that the worker reached the server, the empty list that it has finished.
    // Only then are the cache and the last outcome settled.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() == 1 && !running(), 5000);
    EXPECT_FALSE(cache->contains(keyOf("Unlucky")));
    EXPECT_EQ(CAudioCDCDDBThread::LastOutcome(), CDDBOutcome::BadReply);

    server.setMode(CDDBTestServer::Mode::Normal);
    // A failure is not remembered, so the next menu opens a second connection. The server reads
    // the new mode when that connection starts.
    discPart();
    QTRY_VERIFY_WITH_TIMEOUT(cache->contains(keyOf("Unlucky")), 5000);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(LookupTest, ADiscWithoutATableShowsItsNameAndLooksNothingUp)
{
    const QString disc = addDisc("No Table", {30});
    QFile::remove(disc + "/.TOC.plist");
    QFile toc(disc + "/.TOC.plist");
    ASSERT_TRUE(toc.open(QIODevice::WriteOnly));
    toc.write("not a property list");
    toc.close();
    // The disc ID is computed from the table, so without one there is nothing to ask for. The menu
    // falls back to the disc's name and a plain track title.
    EXPECT_EQ(discPart().mid(0, 3), QStringList({"No Table [on]", "-", "01 - [00:30] - 1 Audio Track"}));
    QTest::qWait(200);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(LookupTest, StoppingTheDocklingEndsItsLookups)
{
    addDisc("Stopped", {30});
    serve("Stopped", "Never");
    server.hold(true);
    discPart();
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 3000);
    QElapsedTimer clock;
    clock.start();
    // Destroys the dockling while its worker waits on the held server. The read timeout is 10
    // seconds, so finishing within 3 shows that the worker was told to stop and did not just time
    // out.
    dockling.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(running());
    EXPECT_FALSE(cache->contains(keyOf("Stopped")));
}

} // namespace
