#include "AtomicFile.h"
#include "PropertyList.h"
#include "QuoteFile.h"
#include "QuoteManager.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Quote = QuoteManager::Quote;

// Stores of one quotes file as two docks hold them, and the file as another program sees it.
class QuoteFileTest : public ::testing::Test
{
protected:
    QuoteFileTest() { TestEnvironment::freshHome(); }

    static QString path() { return QuoteManager::quotesFilePath(); }
    static QByteArray xmlOf(const QList<Quote>& quotes)
    {
        QVariantList list;
        for (const Quote& q : quotes)
            list.append(QVariantMap{{"Quote", q.quote}, {"Author", q.author}});
        return PropertyList::toXml(list).value_or(QByteArray());
    }
    // Another program saves the file.
    static void writeElsewhere(const QList<Quote>& quotes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        ASSERT_TRUE(AtomicFile::writeFile(path(), xmlOf(quotes)));
    }
    static QList<Quote> onDisk() { return QuoteManager::readQuotesFile(path()).value_or(QList<Quote>()); }
    static bool waitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(30000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
    static QList<Quote> withBuiltIns(const QList<Quote>& more) { return QuoteManager::builtInQuotes() + more; }
};

TEST_F(QuoteFileTest, TwoStoresOfTheFileKeepEachOthersQuotes)
{
    QuoteManager first([] { return false; });
    QuoteManager second([] { return false; });
    EXPECT_EQ(first.quoteFile(), second.quoteFile());

    ASSERT_TRUE(first.addQuote({"From the first", "One"}));
    ASSERT_TRUE(second.addQuote({"From the second", "Two"}));
    EXPECT_EQ(onDisk(), withBuiltIns({{"From the first", "One"}, {"From the second", "Two"}}));
    EXPECT_EQ(first.getQuotesArray(), onDisk());
    EXPECT_EQ(second.getQuotesArray(), onDisk());

    // A sheet that showed the list before another program put a quote in front deletes row 0
    // as it showed it: the quote it saw goes, not the one now in that row.
    const QList<Quote> seen = second.getQuotesArray();
    writeElsewhere(QList<Quote>{{"In front", "Editor"}} + onDisk());
    ASSERT_TRUE(second.deleteQuote(0, seen.at(0)));
    EXPECT_EQ(onDisk(), (QList<Quote>{{"In front", "Editor"}} + seen.mid(1)));
    // A quote another store already deleted is not looked for at its old row.
    ASSERT_TRUE(first.deleteQuote(0, seen.at(0)));
    EXPECT_EQ(onDisk(), (QList<Quote>{{"In front", "Editor"}} + seen.mid(1)));
}

TEST_F(QuoteFileTest, AChangeByAnotherProgramReachesEveryStoreAndIsKeptByTheNextEdit)
{
    QuoteManager dock([] { return false; });
    int changes = 0;
    QObject::connect(dock.quoteFile(), &QuoteFile::changed, [&] { ++changes; });

    // Written elsewhere and no event seen yet: the next edit still starts from the file.
    writeElsewhere({{"Kept", "Elsewhere"}});
    ASSERT_TRUE(dock.addQuote({"Mine", "Me"}));
    EXPECT_EQ(onDisk(), QList<Quote>({{"Kept", "Elsewhere"}, {"Mine", "Me"}}));

    // Saved atomically, and rewritten in place: both are seen on disk.
    changes = 0;
    writeElsewhere({{"Replaced", "Elsewhere"}});
    ASSERT_TRUE(waitFor([&] { return dock.getQuotesArray() == QList<Quote>({{"Replaced", "Elsewhere"}}); }));
    EXPECT_GE(changes, 1);
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = xmlOf({{"In place", "Editor"}, {"Twice", "Editor"}});
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    ASSERT_TRUE(waitFor([&] { return dock.getQuotesArray().size() == 2 && dock.getQuotesArray().at(0).quote == "In place"; }));
    EXPECT_TRUE(dock.getQuote().endsWith("--Editor"));

    // A file that cannot be read while it is being saved is not acted on until the next load.
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<plist><array>");
    }
    EXPECT_FALSE(dock.quoteFile()->reloadIfChangedOnDisk());
    EXPECT_EQ(dock.getQuotesArray().size(), 2);
    EXPECT_EQ(TestEnvironment::readFile(path()), "<plist><array>");
}

// Every change is checked against the reader's own rules before a byte is written; a change it
// would refuse leaves the file and the list as they were and says which limit it meets.
TEST_F(QuoteFileTest, AChangeTheReaderWouldRefuseIsNotWritten)
{
    const qint64 bound = QuoteManager::kMaxFileBytes;
    // The quote's text that makes the file exactly `bound` bytes long beside the built-ins.
    const qint64 room = bound - xmlOf(withBuiltIns({{"", "A"}})).size();
    const QString fits(room, 'x');
    ASSERT_EQ(xmlOf(withBuiltIns({{fits, "A"}})).size(), bound);

    struct Case
    {
        const char* what;
        QList<Quote> file;
        std::function<bool(QuoteManager&, QString*)> edit;
        QString limit; // empty: accepted
    };
    const QList<Quote> oneBlank{{"   ", "Blank"}, {"Said", "Someone"}};
    const QList<Quote> full(QuoteManager::kMaxQuotes - 1, Quote{"q", "a"});
    const Case cases[] = {
        {"a quote that fills the file to its bound", QuoteManager::builtInQuotes(),
         [&](QuoteManager& s, QString* e) { return s.addQuote({fits, "A"}, e); }, {}},
        {"one byte more", QuoteManager::builtInQuotes(),
         [&](QuoteManager& s, QString* e) { return s.addQuote({fits + 'x', "A"}, e); }, "at most 4 MB (4194304 bytes)"},
        {"1.1 million ampersands, five bytes each in the file", QuoteManager::builtInQuotes(),
         [&](QuoteManager& s, QString* e) { return s.addQuote({QString(1100000, '&'), "A"}, e); }, "at most 4 MB"},
        {"the last quote the reader takes", full,
         [&](QuoteManager& s, QString* e) { return s.addQuote({"last", "a"}, e); }, {}},
        {"one quote more than the reader takes", full + QList<Quote>{{"last", "a"}},
         [&](QuoteManager& s, QString* e) { return s.addQuote({"over", "a"}, e); }, "at most 10000 quotes"},
        {"deleting the only quote with text", oneBlank,
         [&](QuoteManager& s, QString* e) { return s.deleteQuote(1, e); }, "at least one quote with text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeElsewhere(c.file);
        QuoteManager store([] { return false; });
        const QByteArray before = TestEnvironment::readFile(path());
        const QList<Quote> listBefore = store.getQuotesArray();
        QString error;
        const bool done = c.edit(store, &error);
        if (c.limit.isEmpty()) {
            EXPECT_TRUE(done) << error.toStdString();
            EXPECT_TRUE(error.isEmpty());
            // Read back whole by the reader, up to its very bound.
            ASSERT_TRUE(QuoteManager::readQuotesFile(path()));
            EXPECT_EQ(onDisk(), store.getQuotesArray());
            EXPECT_EQ(onDisk().size(), listBefore.size() + 1);
        } else {
            EXPECT_FALSE(done);
            EXPECT_TRUE(error.contains(c.limit)) << error.toStdString();
            EXPECT_EQ(TestEnvironment::readFile(path()), before);
            EXPECT_EQ(store.getQuotesArray(), listBefore);
        }
    }
}

TEST_F(QuoteFileTest, TextTheFileCannotCarryIsKeptAsItWillReadBack)
{
    QuoteManager store([] { return false; });
    ASSERT_TRUE(store.addQuote({QString("bell\x07" "and nul") + QChar(0) + "end", QString("A") + QChar(0xFFFE)}));
    const Quote stored = store.getQuotesArray().last();
    EXPECT_EQ(stored.quote, QString("bell") + QChar(0xFFFD) + "and nul" + QChar(0xFFFD) + "end");
    EXPECT_EQ(stored.author, QString("A") + QChar(0xFFFD));
    EXPECT_EQ(onDisk().last(), stored);
    // What the store holds is what the next load gives: nothing changes on reading it back.
    int changes = 0;
    QObject::connect(store.quoteFile(), &QuoteFile::changed, [&] { ++changes; });
    store.setQuotesLoaded(false);
    store.checkAndLoadQuotes();
    EXPECT_EQ(changes, 0);
}

} // namespace
