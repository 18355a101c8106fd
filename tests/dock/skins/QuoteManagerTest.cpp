/*
 * Runs the quote store against a real file in a fresh home folder. A test usually writes the
 * file's bytes first, makes a store with a function that answers whether the defaults are in use,
 * and then compares three things: the list the store holds, what readQuotesFile() finds on disk,
 * and whether a damaged file was set aside. An edit counts only if it reaches the file, and a
 * refused or failed one must leave both the list and the file as they were.
 */
#include "AtomicFile.h"
#include "HostileFiles.h"
#include "PropertyList.h"
#include "QuoteManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using Quote = QuoteManager::Quote;

class QuoteManagerTest : public ::testing::Test
{
protected:
    // The home has to be fresh before a path is asked for or a store is made, because the quotes
    // file lies below it.
    QuoteManagerTest() { home = TestEnvironment::freshHome(); }

    static QString path() { return QuoteManager::quotesFilePath(); }
    // The folder is made first, since QFile creates a file but not its missing parents. A failed
    // ASSERT here leaves only this helper, and the test itself goes on.
    static void writeQuotesFile(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray plist(const QVariant& root) { return PropertyList::toXml(root).value_or(QByteArray()); }
    static QVariantMap quote(const QString& text, const QString& author)
    {
        return {{QStringLiteral("Quote"), text}, {QStringLiteral("Author"), author}};
    }
    static QStringList damagedFiles()
    {
        return QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("Quotes.quillon.damaged-*")});
    }

    QString home;
};

TEST_F(QuoteManagerTest, AFirstLoadWithoutAFileWritesTheBuiltInQuotesEvenWhenTheyAreInUse)
{
    ASSERT_EQ(path(), home + "/Library/KavelDock/Quillon/Quotes.quillon");
    // The store is made before it knows the setting: that first load takes the file.
    QuoteManager store;
    store.setDefaultsSetting([] { return true; });
    EXPECT_EQ(store.getQuotesArray(), QuoteManager::builtInQuotes());
    EXPECT_EQ(QuoteManager::builtInQuotes().size(), 10);
    // The file is written although the defaults are in use, so that a later switch to the file
    // finds one there.
    const auto written = QuoteManager::readQuotesFile(path());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, QuoteManager::builtInQuotes());
    EXPECT_FALSE(store.getQuote().isEmpty());
}

TEST_F(QuoteManagerTest, AValidFileIsReadAndTheDefaultsSettingChoosesBetweenThem)
{
    writeQuotesFile(plist(QVariantList{quote("one", "A"), quote("two", "B")}));
    bool useDefaults = false;
    QuoteManager store([&] { return useDefaults; });
    EXPECT_EQ(store.getQuotesArray(), QList<Quote>({{"one", "A"}, {"two", "B"}}));

    // The setting is followed only once the loaded flag is cleared.
    useDefaults = true;
    // The loaded flag is still set here, so this call goes on with the two quotes from the file
    // although the setting has changed.
    store.getQuote();
    EXPECT_EQ(store.getQuotesArray().size(), 2);
    store.setQuotesLoaded(false);
    store.getQuote();
    EXPECT_EQ(store.getQuotesArray(), QuoteManager::builtInQuotes());
    EXPECT_TRUE(store.quotesLoaded());
    // The file is left as it was.
    EXPECT_EQ(QuoteManager::readQuotesFile(path())->size(), 2);
}

TEST_F(QuoteManagerTest, AFileThatHoldsNoUsableQuotesIsSetAsideAndTheDefaultsTakeItsPlace)
{
    // A usable file is a list of dictionaries with the keys Quote and Author, spelled just so and
    // both strings, with at least one quote that is more than blanks and no more than kMaxQuotes
    // entries. One bad entry spoils the whole file, as the loose string beside a good quote shows.
    // The junk bytes are given with their length of 12 because they contain a nul, at which the
    // literal would otherwise end.
    const struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not a property list", "<plist><array><dict>"},
        {"binary junk", QByteArray("bplist00\xff\xff\x00\x01", 12)},
        {"a dictionary root", plist(quote("q", "a"))},
        {"a string in the list", plist(QVariantList{quote("q", "a"), QStringLiteral("loose")})},
        {"an author that is a number", plist(QVariantList{QVariantMap{{"Quote", "q"}, {"Author", 3}}})},
        {"no author", plist(QVariantList{QVariantMap{{"Quote", "q"}}})},
        {"lower-case keys", plist(QVariantList{QVariantMap{{"quote", "q"}, {"author", "a"}}})},
        {"an empty list", plist(QVariantList{})},
        {"only empty quotes", plist(QVariantList{quote("", "a"), quote("   ", "b")})},
        {"too many quotes", plist(QVariantList(QuoteManager::kMaxQuotes + 1, quote("q", "a")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty home: a file set aside by the case before would make the count
        // below 2 instead of 1.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        writeQuotesFile(c.bytes);
        QuoteManager store([] { return false; });
        EXPECT_EQ(store.getQuotesArray(), QuoteManager::builtInQuotes());
        // The damaged file is kept for the user; the new one holds the defaults.
        const QStringList aside = damagedFiles();
        // This has to be an ASSERT, because first() on an empty list is undefined.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(TestEnvironment::readFile(QFileInfo(path()).absolutePath() + '/' + aside.first()), c.bytes);
        EXPECT_EQ(QuoteManager::readQuotesFile(path()).value_or(QList<Quote>()), QuoteManager::builtInQuotes());
        EXPECT_FALSE(store.getQuote().isEmpty());
    }
}

TEST_F(QuoteManagerTest, AQuotesFileThatIsNotARegularFileOrTooLargeIsRefusedWithItsReason)
{
    for (const HostileFiles::Case& c : HostileFiles::make(home + "/hostile", "Quotes.quillon")) {
        SCOPED_TRACE(c.name.toStdString());
        QString error;
        EXPECT_FALSE(QuoteManager::readQuotesFile(c.path, &error));
        // The reason must fit the case: the sparse file is refused for its size, the others for
        // not being regular files.
        EXPECT_TRUE(error.contains(c.name.contains("sparse") ? "larger than" : "not a file")) << error.toStdString();
    }
}

TEST_F(QuoteManagerTest, EmptyQuotesBesideUsableOnesAreKeptButNeverShown)
{
    writeQuotesFile(plist(QVariantList{quote("", "Nobody"), quote("said", "Somebody")}));
    QuoteManager store([] { return false; }, 7);
    EXPECT_EQ(store.getQuotesArray().size(), 2);
    // Twenty picks from two entries make it very unlikely that an empty quote which could be
    // picked would go unnoticed, and the fixed seed 7 makes the run repeatable.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(store.getQuote(), "said\n\n--Somebody");
    EXPECT_TRUE(damagedFiles().isEmpty());
}

TEST_F(QuoteManagerTest, AQuoteIsShownWithItsAuthorAndLongTextIsBounded)
{
    EXPECT_EQ(QuoteManager::format({"abc", "X"}), "abc\n\n--X");
    const QString shown = QuoteManager::format({QString(5000, 'q'), QString(500, 'a')});
    // Both texts are longer than their bounds, so each is cut to its bound exactly; the 4 is the
    // two line breaks and two dashes between them.
    EXPECT_EQ(shown.size(), QuoteManager::kMaxShownQuote + 4 + QuoteManager::kMaxShownAuthor);
    // The ellipsis, U+2026, counts towards the bound, so one letter fewer than kMaxShownQuote is
    // left in front of it.
    EXPECT_TRUE(shown.startsWith(QString(QuoteManager::kMaxShownQuote - 1, 'q') + QChar(0x2026)));
}

TEST_F(QuoteManagerTest, TheRandomPickReachesEveryQuoteAndFollowsItsSeed)
{
    writeQuotesFile(plist(QVariantList{quote("a", "1"), quote("b", "2"), quote("c", "3"), quote("d", "4")}));
    // Two stores with the same seed must pick the same sequence, which holds only while both are
    // asked equally often, as the loop does.
    QuoteManager first([] { return false; }, 42);
    QuoteManager second([] { return false; }, 42);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString shown = first.getQuote();
        EXPECT_EQ(shown, second.getQuote());
        EXPECT_EQ(shown, QuoteManager::format(first.lastQuote()));
        seen.insert(first.lastQuote().quote);
    }
    EXPECT_EQ(seen, QSet<QString>({"a", "b", "c", "d"}));
}

TEST_F(QuoteManagerTest, AddingAndDeletingWriteTheFileButTheLastQuoteStays)
{
    writeQuotesFile(plist(QVariantList{quote("only", "One")}));
    QuoteManager store([] { return false; });
    const QByteArray before = TestEnvironment::readFile(path());
    // With a single quote left, a delete reports success and changes nothing, whether the row
    // exists (0) or not (-1 and 5). Callers therefore can't tell from the result that a quote has
    // gone.
    for (int index : {0, -1, 5})
        EXPECT_TRUE(store.deleteQuote(index));
    EXPECT_EQ(store.getQuotesArray().size(), 1);
    EXPECT_EQ(TestEnvironment::readFile(path()), before);

    EXPECT_TRUE(store.addQuote({"second", "Two"}));
    EXPECT_EQ(QuoteManager::readQuotesFile(path())->size(), 2);
    EXPECT_TRUE(store.deleteQuote(7)); // out of range: nothing
    EXPECT_EQ(store.getQuotesArray().size(), 2);
    // Now that there are two quotes, row 0 may go, and the one added later moves up into its
    // place.
    EXPECT_TRUE(store.deleteQuote(0));
    EXPECT_EQ(*QuoteManager::readQuotesFile(path()), QList<Quote>({{"second", "Two"}}));
}

TEST_F(QuoteManagerTest, AFailedWriteIsReportedAndTheOldFileStays)
{
    writeQuotesFile(plist(QVariantList{quote("kept", "K")}));
    QuoteManager store([] { return false; });
    const QByteArray before = TestEnvironment::readFile(path());
    // The fault is set up only after the file is written and the store is made, so it is the write
    // inside addQuote() that fails.
    AtomicFile::FaultForTesting full(AtomicFile::Step::Write);
    QString error;
    EXPECT_FALSE(store.addQuote({"new", "N"}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The list is the file's: the quote that was not written is not in it.
    EXPECT_EQ(store.getQuotesArray(), QList<Quote>({{"kept", "K"}}));
    EXPECT_EQ(TestEnvironment::readFile(path()), before);
}

} // namespace
