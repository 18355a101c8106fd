/*
 * Checks what a document does on save, autosave and close when its file was changed, renamed,
 * moved or deleted behind its back. Real files in a fresh home folder are altered by lambdas
 * playing another program, after a small text document has read them. The questions the document
 * asks go to installed fake panels, which record them and give a prepared answer. The last test
 * leaves documents aside and drives the real message box through a timer.
 */
#include "DocumentBase.h"
#include "DocumentPanels.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using Answer = DocumentPanels::ChangedFileAnswer;
using Change = DocumentPanels::FileChange;

// A document whose content is its file's bytes.
class TextDocument final : public DocumentBase
{
public:
    QByteArray text;

    // Marks the document as edited along with the new text; setting text alone would leave the
    // change count as it was.
    void edit(const QByteArray& newText)
    {
        text = newText;
        updateChangeCount(ChangeDone);
    }
    std::optional<QByteArray> dataRepresentationOfType(const QString&, QString*) override { return text; }
    bool loadDataRepresentation(const QByteArray& data, const QString&, QString*) override
    {
        text = data;
        return true;
    }
    QString fileTypeForPath(const QString&) const override { return QStringLiteral("Text"); }
    QString defaultType() const override { return QStringLiteral("Text"); }
    QString extensionForType(const QString&) const override { return QStringLiteral("txt"); }
    bool keepBackupFile() const override { return backup; }
    // Counts the calls and then runs the real autosave, so a test can wait until the timer has
    // fired a number of times.
    void autosave() override
    {
        ++autosaves;
        DocumentBase::autosave();
    }
    bool backup = false;
    int autosaves = 0;
};

// Answers at once and remembers every question.
class AnsweringPanels final : public DocumentPanels
{
public:
    struct Question
    {
        QString fileName;
        FileChange change;
    };
    // Cancel by default, so a question that a test did not prepare for writes nothing.
    Answer answer = Answer::Cancel;
    Review review = Review::Save;
    QList<Question> questions;
    QStringList alerts;
    // Empty means the save panel was cancelled.
    std::optional<QString> savePath;

    std::optional<QString> chooseSavePath(QWidget*, const QString&) override { return savePath; }
    std::optional<QString> chooseFileToOpen(QWidget*, const QStringList&) override { return std::nullopt; }
    void alert(QWidget*, const QString&, const QString& message) override { alerts.append(message); }
    Review reviewChanges(QWidget*, const QString&) override { return review; }
    ChangedFileAnswer reviewChangedFile(QWidget*, const QString& fileName, FileChange change) override
    {
        questions.append({fileName, change});
        return answer;
    }
};

class DocumentChangedOnDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        auto installed = std::make_unique<AnsweringPanels>();
        // The raw pointer is taken before ownership moves to DocumentPanels::install, so tests can
        // still set answers and read questions. It must not be used after TearDown, which installs
        // nullptr instead.
        panels = installed.get();
        DocumentPanels::install(std::move(installed));
    }
    void TearDown() override { DocumentPanels::install(nullptr); }

    QString path(const QString& name) const { return home + "/" + name; }

    // Returns void because GoogleTest's ASSERT macros return without a value. A failure ends only
    // this helper, not the test that called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray read(const QString& path) { return TestEnvironment::readFile(path); }

    // A document that read "Carmine.txt" (holding "saved") and was edited to "edited".
    std::unique_ptr<TextDocument> editedDocument()
    {
        write(path("Carmine.txt"), "saved");
        auto document = std::make_unique<TextDocument>();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(document->readFromFile(path("Carmine.txt")));
        document->edit("edited");
        return document;
    }

    QString home;
    AnsweringPanels* panels = nullptr;
};

// Another program's ways of changing the file, and where the file is afterwards.
struct Change3rdParty
{
    // Names the case in the failure trace.
    const char* how;
    std::function<void(const QString& folder)> change;
    // File name within the home folder, which differs from "Carmine.txt" only where the change
    // renames the file.
    const char* nowAt;
    // Full content after the change, which Revert must load and Cancel must leave alone.
    QByteArray nowHolds;
};

// Built on first use and shared by several tests.
// SavingOnCloseAsksTooAndRevertClosesWithoutWriting takes entry 0 and expects "other", so that
// entry has to stay first.
const QList<Change3rdParty>& changesByAnotherProgram()
{
    static const QList<Change3rdParty> changes = {
        {"replaced by a new file of the same size",
         [](const QString& folder) {
             // "other" has five bytes like "saved", so the size gives nothing away; what differs
             // is that another file now bears the name.
             QFile other(folder + "/.other");
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("other");
             other.close();
             // std::rename replaces an existing target on POSIX systems, whereas QFile::rename
             // refuses to.
             ASSERT_EQ(std::rename(QFile::encodeName(folder + "/.other").constData(),
                                   QFile::encodeName(folder + "/Carmine.txt").constData()),
                       0);
         },
         "Carmine.txt", "other"},
        {"rewritten in place",
         [](const QString& folder) {
             QFile file(folder + "/Carmine.txt");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("rewritten");
         },
         "Carmine.txt", "rewritten"},
        {"rewritten in place with the same size",
         [](const QString& folder) {
             QFile file(folder + "/Carmine.txt");
             // ReadWrite does not truncate, so "SAVED" overwrites the five bytes of "saved" in the
             // same file and the size stays the same.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write("SAVED");
             // Flushed before the time is set, because a buffered write going out later would move
             // the modification time again.
             ASSERT_TRUE(file.flush());
             // Later than the read, as any later write is, without waiting for the clock.
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
         },
         "Carmine.txt", "SAVED"},
        {"renamed and then rewritten",
         [](const QString& folder) {
             ASSERT_TRUE(QFile::rename(folder + "/Carmine.txt", folder + "/Red.txt"));
             QFile file(folder + "/Red.txt");
             // Appends, so the file ends up as "saved" plus " and more". Both the name and the
             // content differ from what the document knows.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
             file.write(" and more");
         },
         "Red.txt", "saved and more"},
    };
    return changes;
}

TEST_F(DocumentChangedOnDiskTest, AnUnchangedFileAndOurOwnSavesNeverAsk)
{
    auto document = editedDocument();
    // Saving repeatedly matters: after each save the document has to take its own write as the
    // known state, or the next round would ask.
    for (const QByteArray text : {"one", "two", "three"}) {
        document->edit(text);
        ASSERT_TRUE(document->saveDocument());
        EXPECT_EQ(read(path("Carmine.txt")), text);
    }
    document->edit("autosaved");
    document->autosave();
    EXPECT_EQ(read(path("Carmine.txt")), "autosaved");
    EXPECT_FALSE(document->isDocumentEdited());

    // Saved under another name, with a backup beside it: that file is then the document's.
    document->backup = true;
    panels->savePath = path("Copy.txt");
    document->edit("copy");
    ASSERT_TRUE(document->saveDocumentAs());
    // The second save to the new path is the one that finds an earlier version to back up: "copy"
    // moves to Copy~.txt and "copy 2" takes its place.
    document->edit("copy 2");
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(read(path("Copy.txt")), "copy 2");
    EXPECT_EQ(read(path("Copy~.txt")), "copy");

    // Covers everything above: three saves, an autosave, Save As and the save with a backup.
    EXPECT_TRUE(panels->questions.isEmpty());
    EXPECT_TRUE(panels->alerts.isEmpty()) << panels->alerts.join('\n').toStdString();
}

// A file renamed in a file manager is the same file: the save and the autosave go to it under its
// new name, which the document takes; nothing appears under the old one.
TEST_F(DocumentChangedOnDiskTest, AFileRenamedWithinItsFolderIsFollowed)
{
    // Both ways of writing must follow the rename alike, so the round is run once for each.
    // editedDocument writes Carmine.txt anew every time.
    for (const bool autosave : {false, true}) {
        SCOPED_TRACE(autosave ? "autosave" : "save");
        auto document = editedDocument();
        QSignalSpy renamed(document.get(), &DocumentBase::fileNameChanged);
        ASSERT_TRUE(QFile::rename(path("Carmine.txt"), path("Red.txt")));
        if (autosave)
            document->autosave();
        else
            EXPECT_TRUE(document->saveDocument());
        EXPECT_TRUE(panels->questions.isEmpty());
        EXPECT_FALSE(QFile::exists(path("Carmine.txt")));
        EXPECT_EQ(read(path("Red.txt")), "edited");
        EXPECT_EQ(document->fileName(), path("Red.txt"));
        EXPECT_EQ(document->displayName(), "Red");
        // The new name is announced once, so that a window title, for example, can follow it.
        EXPECT_EQ(renamed.count(), 1);
        EXPECT_FALSE(document->isDocumentEdited());
        // The next round renames to Red.txt again, and QFile::rename fails if the target exists.
        ASSERT_TRUE(QFile::remove(path("Red.txt")));
    }
}

// Save Anyway writes the document over what the other program wrote; Revert takes what it wrote in
// place of the edit; Cancel leaves both the file and the edit. Each question names the file as it
// is now called, and the file is not made again under an old name.
TEST_F(DocumentChangedOnDiskTest, AFileChangedByAnotherProgramAsksAndEachAnswerDoesWhatItSays)
{
    for (const Change3rdParty& change : changesByAnotherProgram()) {
        for (const Answer answer : {Answer::SaveAnyway, Answer::Revert, Answer::Cancel}) {
            SCOPED_TRACE(::testing::Message() << change.how << ", answer " << int(answer));
            auto document = editedDocument();
            // Has to come after editedDocument, so that the document has already read the file it
            // will find changed.
            change.change(home);
            // The panels serve all rounds of the test, so questions from the round before must go
            // for the count below to hold.
            panels->questions.clear();
            panels->answer = answer;
            const bool saved = document->saveDocument();

            // Exactly one question per save; the lines below read it by index, hence the ASSERT.
            ASSERT_EQ(panels->questions.size(), 1);
            EXPECT_EQ(panels->questions[0].fileName, change.nowAt);
            EXPECT_EQ(panels->questions[0].change, Change::ChangedByAnotherProgram);
            const QString nowAt = path(change.nowAt);
            switch (answer) {
            case Answer::SaveAnyway:
                EXPECT_TRUE(saved);
                EXPECT_EQ(read(nowAt), "edited");
                EXPECT_EQ(document->fileName(), nowAt);
                EXPECT_FALSE(document->isDocumentEdited());
                break;
            case Answer::Revert:
                // Revert also counts as success: the document and its file agree afterwards,
                // though nothing was written.
                EXPECT_TRUE(saved);
                EXPECT_EQ(read(nowAt), change.nowHolds);
                EXPECT_EQ(document->text, change.nowHolds);
                EXPECT_EQ(document->fileName(), nowAt);
                EXPECT_FALSE(document->isDocumentEdited());
                break;
            case Answer::Cancel:
                EXPECT_FALSE(saved);
                EXPECT_EQ(read(nowAt), change.nowHolds);
                EXPECT_EQ(document->text, "edited");
                EXPECT_TRUE(document->isDocumentEdited());
                break;
            }
            // For the renamed file, no answer may bring the old name back, not even Save Anyway.
            if (nowAt != path("Carmine.txt")) {
                EXPECT_FALSE(QFile::exists(path("Carmine.txt")));
            }

            // Once saved or reverted, the file is the document's again: the next save does not ask.
            if (answer != Answer::Cancel) {
                document->edit("later");
                EXPECT_TRUE(document->saveDocument());
                // The count is still the one question from the first save, so this save asked
                // nothing.
                EXPECT_EQ(panels->questions.size(), 1);
                EXPECT_EQ(read(nowAt), "later");
            }
            EXPECT_TRUE(panels->alerts.isEmpty()) << panels->alerts.join('\n').toStdString();
            // Only one of the two names exists after a round, so a failed removal is expected and
            // ignored.
            QFile::remove(path("Carmine.txt"));
            QFile::remove(path("Red.txt"));
        }
    }
}

// A file moved out of its folder (into the trash, say) or deleted is not followed: the question
// offers to write the document under its old name again, or to cancel.
TEST_F(DocumentChangedOnDiskTest, AFileMovedAwayOrDeletedAsksBeforeItIsMadeAgain)
{
    // The file no longer exists in its folder under any name, unlike in the renaming cases above,
    // so there is nothing to follow.
    const struct
    {
        const char* how;
        std::function<void(const QString&)> change;
    } changes[] = {
        {"moved into another folder",
         [](const QString& folder) {
             ASSERT_TRUE(QDir(folder).mkpath("Trash"));
             ASSERT_TRUE(QFile::rename(folder + "/Carmine.txt", folder + "/Trash/Carmine.txt"));
         }},
        {"deleted", [](const QString& folder) { ASSERT_TRUE(QFile::remove(folder + "/Carmine.txt")); }},
    };
    for (const auto& change : changes) {
        for (const Answer answer : {Answer::SaveAnyway, Answer::Revert, Answer::Cancel}) {
            SCOPED_TRACE(::testing::Message() << change.how << ", answer " << int(answer));
            auto document = editedDocument();
            change.change(home);
            panels->questions.clear();
            panels->answer = answer;
            const bool saved = document->saveDocument();
            ASSERT_EQ(panels->questions.size(), 1);
            EXPECT_EQ(panels->questions[0].fileName, "Carmine.txt");
            EXPECT_EQ(panels->questions[0].change, Change::MovedOrDeleted);
            // Only Save Anyway writes. Revert has nothing to go back to, so here it must act like
            // Cancel: the save fails, no file appears and the edit stays.
            EXPECT_EQ(saved, answer == Answer::SaveAnyway);
            EXPECT_EQ(QFile::exists(path("Carmine.txt")), answer == Answer::SaveAnyway);
            EXPECT_EQ(document->isDocumentEdited(), answer != Answer::SaveAnyway);
            EXPECT_EQ(document->text, "edited");
            // Holds only for the moved file; its copy in the other folder must keep "saved" even
            // when the document is written again.
            if (QFile::exists(path("Trash/Carmine.txt"))) {
                EXPECT_EQ(read(path("Trash/Carmine.txt")), "saved");
            }
            QFile::remove(path("Carmine.txt"));
            // Clears the folder, so that the next move finds no file of that name in its way.
            QDir(path("Trash")).removeRecursively();
        }
    }
}

// With nobody to answer, an autosave leaves a changed or vanished file as it is and keeps the
// edit; the next save the person asks for asks.
TEST_F(DocumentChangedOnDiskTest, AutosaveNeverOverwritesAChangedFile)
{
    for (const Change3rdParty& change : changesByAnotherProgram()) {
        SCOPED_TRACE(change.how);
        auto document = editedDocument();
        change.change(home);
        document->autosave();
        EXPECT_TRUE(panels->questions.isEmpty());
        EXPECT_EQ(read(path(change.nowAt)), change.nowHolds);
        EXPECT_TRUE(document->isDocumentEdited());
        // The document keeps its old name even where the file was renamed and rewritten; an
        // autosave takes a new name only when the content is unchanged.
        EXPECT_EQ(document->fileName(), path("Carmine.txt"));

        // The skipped autosave must not have taken the changed file as known: a save the user asks
        // for still has to put the question.
        panels->answer = Answer::Cancel;
        EXPECT_FALSE(document->saveDocument());
        EXPECT_EQ(panels->questions.size(), 1);
        panels->questions.clear();
        QFile::remove(path("Carmine.txt"));
        QFile::remove(path("Red.txt"));
    }

    // The second part deletes the file and lets the timer run, to show that repeated autosaves
    // neither make it again nor ask.
    auto document = editedDocument();
    ASSERT_TRUE(QFile::remove(path("Carmine.txt")));
    document->startAutosaveTimer(std::chrono::milliseconds(1));
    // Waits for three rounds, since a first autosave that holds back does not prove that later
    // ones do; gives up after 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return document->autosaves >= 3; }, 10000));
    document->stopAutosaveTimer();
    EXPECT_FALSE(QFile::exists(path("Carmine.txt")));
    EXPECT_TRUE(panels->questions.isEmpty());
    EXPECT_TRUE(document->isDocumentEdited());
}

// Saving on close: Cancel keeps the document open and the file as it is; Revert lets it close
// without writing, the file keeping the other program's content.
TEST_F(DocumentChangedOnDiskTest, SavingOnCloseAsksTooAndRevertClosesWithoutWriting)
{
    const struct
    {
        // What the changed-file question is answered with, after the earlier question about
        // unsaved changes was answered with Save.
        Answer answer;
        bool mayClose;
        QByteArray fileHolds;
    } cases[] = {
        {Answer::Cancel, false, "other"},
        {Answer::Revert, true, "other"},
        {Answer::SaveAnyway, true, "edited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        auto document = editedDocument();
        // Entry 0 replaces the file by one holding "other", which is what fileHolds shows wherever
        // the document did not write.
        changesByAnotherProgram()[0].change(home);
        panels->review = DocumentPanels::Review::Save;
        panels->answer = c.answer;
        panels->questions.clear();
        // Closing is allowed when the save succeeds, and Revert counts as such, so only Cancel
        // keeps the document open.
        EXPECT_EQ(document->canCloseDocument(nullptr), c.mayClose);
        EXPECT_EQ(panels->questions.size(), 1);
        EXPECT_EQ(read(path("Carmine.txt")), c.fileHolds);
    }
}

// The desktop's question: the file's name, Save Anyway, Revert (not for a file that is gone) and
// Cancel, which is also what Escape and Return choose.
TEST(DialogDocumentPanelsTest, TheChangedFileQuestionOffersWhatFitsAndReturnsTheChoice)
{
    const struct
    {
        Change change;
        const char* button; // nullptr: Escape; "" : Return
        Answer answer;
        QStringList buttons;
    } cases[] = {
        {Change::ChangedByAnotherProgram, "Save Anyway", Answer::SaveAnyway, {"Save Anyway", "Revert", "Cancel"}},
        {Change::ChangedByAnotherProgram, "Revert", Answer::Revert, {"Save Anyway", "Revert", "Cancel"}},
        {Change::ChangedByAnotherProgram, "Cancel", Answer::Cancel, {"Save Anyway", "Revert", "Cancel"}},
        {Change::ChangedByAnotherProgram, nullptr, Answer::Cancel, {"Save Anyway", "Revert", "Cancel"}},
        {Change::ChangedByAnotherProgram, "", Answer::Cancel, {"Save Anyway", "Revert", "Cancel"}},
        {Change::MovedOrDeleted, "Save Anyway", Answer::SaveAnyway, {"Save Anyway", "Cancel"}},
        {Change::MovedOrDeleted, nullptr, Answer::Cancel, {"Save Anyway", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.change) << " " << (c.button ? c.button : "Escape"));
        QString text;
        QStringList buttons;
        QTimer poll;
        // The message box blocks its caller in an event loop of its own, so it can only be
        // answered from inside that loop; this timer looks for it every 10 ms.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up yet on the first ticks; the timer then simply tries again.
            if (!box || !box->isVisible())
                return;
            // Stopped before the box is answered, so that no later tick answers it a second time.
            poll.stop();
            text = box->text();
            buttons.clear();
            // Texts are copied here because the box may be gone once it is answered. The & marks a
            // shortcut key and is not part of the label.
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove('&');
            // Tested before the empty string below, which needs a pointer it can read.
            if (!c.button) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (!*c.button) {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove('&') == c.button)
                    button->click();
            }
        });
        // Started before the question is put, because reviewChangedFile returns only after the box
        // is answered.
        poll.start(10);
        DialogDocumentPanels dialogs;
        EXPECT_EQ(dialogs.reviewChangedFile(nullptr, "Carmine.kldock", c.change), c.answer);
        EXPECT_TRUE(text.contains("\u201cCarmine.kldock\u201d")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.change == Change::MovedOrDeleted ? "moved or deleted by another program"
                                                                     : "changed by another program"))
            << text.toStdString();
        // Platforms order dialog buttons differently, so both lists are sorted and only the set of
        // buttons is compared.
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
    }
}

} // namespace
