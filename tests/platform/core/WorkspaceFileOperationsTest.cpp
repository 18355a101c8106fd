/*
 * Exercises Workspace::performFileOperation on real files in a temporary directory, judging each
 * call by its return value and by what is on disk afterwards. The fixture lays out a source tree
 * "from" and an empty target "into", and the tests fill them through write() and check them
 * through read(). The first two tests run on one thread and cover batches, taken names and refused
 * requests. The last one races a second thread against a copy, using inotify to time it and
 * AtomicFile faults to choose the path the copy takes.
 */
#include "Workspace.h"

#include "AtomicFile.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own directory tree
// and cannot see files from another one.
class WorkspaceFileOperationsTest : public ::testing::Test
{
public:
    WorkspaceFileOperationsTest()
    {
        QDir(dir.path()).mkpath("from/Sub folder/deeper");
        QDir(dir.path()).mkpath("into");
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // ASSERT_TRUE returns from this helper only; after a failed open the calling test carries on
    // without the file.
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The "<missing>" marker keeps a file that cannot be opened apart from an empty one, so a
    // comparison with expected contents fails visibly.
    QByteArray read(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    Workspace& workspace() { return Workspace::shared(); }

    QTemporaryDir dir;
};

TEST_F(WorkspaceFileOperationsTest, MovesAndCopiesKeepTheNamesAndNeverReplaceAFile)
{
    write("from/My Notes.txt", "mine");
    write("from/taken.txt", "new");
    write("into/taken.txt", "old");
    write("from/Sub folder/deeper/inner.txt", "inner");
    // The target is stored as relative text, so it resolves against whichever folder holds the
    // link. That is why the copied link must point at into/My Notes.txt and not back into "from".
    QFile::link("My Notes.txt", path("from/relative link"));

    // Copy: the originals stay; a taken name is refused and keeps its contents.
    EXPECT_FALSE(workspace().performFileOperation(Workspace::FileOperation::Copy, path("from"), path("into"),
                                                  {"My Notes.txt", "taken.txt", "Sub folder", "relative link"}));
    // One refused name makes the whole call return false, yet the other names in the batch are
    // still copied.
    EXPECT_EQ(read("into/My Notes.txt"), "mine");
    EXPECT_EQ(read("from/My Notes.txt"), "mine");
    EXPECT_EQ(read("into/taken.txt"), "old");
    EXPECT_EQ(read("into/Sub folder/deeper/inner.txt"), "inner");
    EXPECT_EQ(QFileInfo(path("into/relative link")).symLinkTarget(), path("into/My Notes.txt"))
        << "a link is copied as the link it is";

    // Move: a second time every name is taken, so nothing moves and nothing is replaced.
    EXPECT_FALSE(workspace().performFileOperation(Workspace::FileOperation::Move, path("from"), path("into"),
                                                  {"My Notes.txt", "taken.txt"}));
    EXPECT_EQ(read("from/My Notes.txt"), "mine");
    EXPECT_EQ(read("from/taken.txt"), "new");
    EXPECT_EQ(read("into/taken.txt"), "old");

    // Emptying "into" frees the names again. taken.txt is left out of the next batch, so this time
    // the call can return true.
    QDir(path("into")).removeRecursively();
    QDir(dir.path()).mkpath("into");
    EXPECT_TRUE(workspace().performFileOperation(Workspace::FileOperation::Move, path("from"), path("into"),
                                                 {"My Notes.txt", "Sub folder"}));
    EXPECT_FALSE(QFileInfo::exists(path("from/My Notes.txt")));
    EXPECT_EQ(read("into/My Notes.txt"), "mine");
    EXPECT_EQ(read("into/Sub folder/deeper/inner.txt"), "inner");
}

TEST_F(WorkspaceFileOperationsTest, RefusesWhatCannotBeDone)
{
    write("from/a.txt", "a");
    write("into-file", "not a folder");
    struct Case
    {
        const char* what;
        QString source;
        QString destination;
        QString name;
    };
    // Each row has one reason to be refused. For example, "from/a.txt" does exist under
    // dir.path(), so only the slash rules it out, and the last row would put "from" inside its own
    // subfolder.
    const Case cases[] = {
        {"missing file", path("from"), path("into"), "nothing.txt"},
        {"destination is a file", path("from"), path("into-file"), "a.txt"},
        {"destination missing", path("from"), path("nowhere"), "a.txt"},
        {"name with a slash", dir.path(), path("into"), "from/a.txt"},
        {"dot dot", path("from"), path("into"), ".."},
        {"folder into itself", dir.path(), path("from/Sub folder"), "from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto operation : {Workspace::FileOperation::Copy, Workspace::FileOperation::Move})
            EXPECT_FALSE(workspace().performFileOperation(operation, c.source, c.destination, {c.name}));
    }
    // After all twelve calls, six cases with two operations each, the sources must be intact and
    // "into" still empty; a false result alone would not show that.
    EXPECT_EQ(read("from/a.txt"), "a");
    EXPECT_TRUE(QFileInfo(path("from/Sub folder/deeper")).isDir());
    EXPECT_TRUE(QDir(path("into")).isEmpty());
}

// Another program takes the copy's name while the copy is being written: as soon as the copy
// reads its source, a file of its own is made at that name. The copy must give up and leave that
// file as it is, whether the copy's last step succeeds or fails, and whether its temporary has a
// name or not.
TEST_F(WorkspaceFileOperationsTest, ACopyNeverTakesOrRemovesANameThatAppearsWhileItRuns)
{
    for (const bool named : {false, true}) {
        for (const bool renameFails : {false, true}) {
            SCOPED_TRACE(named ? "a named temporary" : "an unnamed temporary");
            SCOPED_TRACE(renameFails ? "the copy's last step fails" : "the copy runs to its end");
            QDir(path("into")).removeRecursively();
            QDir(dir.path()).mkpath("into");
            // 16 << 20 is 16,777,216 bytes, large enough to give the other thread time to create
            // its file before the copy finishes.
            write("from/big.bin", QByteArray(16 << 20, 'x'));

            // The watch must exist before the copy starts, or the first read could go unnoticed.
            // Events queue on the descriptor, so a thread that starts late still sees them.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path("from/big.bin")).constData(), IN_ACCESS), 0);
            std::atomic<bool> theirsMade{false};
            const QByteArray theirs = QFile::encodeName(path("into/big.bin"));
            std::thread other([&] {
                pollfd waiting{watch, POLLIN, 0};
                // On a timeout poll returns 0 and the thread ends after ten seconds, so the join
                // below cannot hang on it; theirsMade then stays false.
                if (::poll(&waiting, 1, 10000) != 1)
                    return;
                // O_EXCL makes the open fail if the copy already holds the name, so theirsMade
                // becomes true only when this thread created the file itself.
                const int fd = ::open(theirs.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    theirsMade = ::write(fd, "theirs", 6) == 6;
                    ::close(fd);
                }
            });
            // The optionals let a fault be constructed inside an if and still live through the
            // copy call below.
            std::optional<AtomicFile::FaultForTesting> noUnnamed;
            if (named)
                noUnnamed.emplace(AtomicFile::Step::Unnamed, EOPNOTSUPP);
            std::optional<AtomicFile::FaultForTesting> fault;
            if (renameFails)
                fault.emplace(AtomicFile::Step::Rename);
            const bool copied = workspace().performFileOperation(Workspace::FileOperation::Copy, path("from"),
                                                                 path("into"), {"big.bin"});
            fault.reset();
            noUnnamed.reset();
            // Joining comes before closing the descriptor the thread polls, and before the ASSERT
            // below, whose early return would otherwise destroy a joinable std::thread and
            // terminate the process.
            other.join();
            ::close(watch);

            ASSERT_TRUE(theirsMade) << "the other program did not get in";
            EXPECT_FALSE(copied);
            EXPECT_EQ(read("into/big.bin"), "theirs");
            // Hidden entries are listed too, so a leftover temporary with a leading dot would also
            // fail the check.
            EXPECT_EQ(QDir(path("into")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"big.bin"})
                << "nothing of the copy is left behind";
        }
    }
}

} // namespace
