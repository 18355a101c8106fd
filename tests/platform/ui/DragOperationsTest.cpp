/*
 * Checks how drags are translated between Qt and the pasteboard: what a foreign program's MIME
 * data becomes, how keys narrow the allowed operations, and which operation comes back when a drag
 * ends. The pasteboard is one shared object, so each load or declaration has to replace what the
 * one before left. Whole drags run through a scripted session whose onDrag callback drops the data
 * on a target widget, which answers through setDropOperation().
 */
#include "DragPasteboard.h"

#include "QtPrinters.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kItem = "KLDockPboardType";

QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

TEST(DragOperationsTest, DragsOfOtherProgramsBecomeFileNamesAndOneString)
{
    struct Case
    {
        const char* what;
        std::function<void(QMimeData&)> fill;
        QStringList files;
        // No value means that the string type must be absent altogether, which differs from being
        // present and empty.
        std::optional<QString> string;
    };
    const Case cases[] = {
        {"files with the file manager's text", [](QMimeData& m) {
             // The text only repeats the files as URLs, so it must not turn up as a string beside
             // the file names.
             m.setUrls({QUrl::fromLocalFile("/home/u/a b.txt"), QUrl::fromLocalFile("/home/u/c.txt")});
             m.setText("file:///home/u/a%20b.txt\nfile:///home/u/c.txt");
         }, {"/home/u/a b.txt", "/home/u/c.txt"}, std::nullopt},
        {"a web link in a URI list", [](QMimeData& m) { m.setUrls({QUrl("https://example.org/x?y=1")}); },
         {}, QString("https://example.org/x?y=1")},
        {"a browser link with its title", [](QMimeData& m) {
             // The link and its title are separated by a newline; only the link is expected as the
             // string.
             m.setData("text/x-moz-url", utf16("http://example.org/page\nThe Page"));
             m.setUrls({QUrl("http://example.org/page")});
         }, {}, QString("http://example.org/page")},
        {"plain text", [](QMimeData& m) { m.setText("Jane <jane@example.org>"); }, {},
         QString("Jane <jane@example.org>")},
        {"an address card", [](QMimeData& m) {
             // Both a card and plain text are offered, and the card wins over "Jane".
             m.setData("text/vcard", "BEGIN:VCARD\r\nEMAIL:j@example.org\r\nEND:VCARD\r\n");
             m.setText("Jane");
         }, {}, QString("BEGIN:VCARD\r\nEMAIL:j@example.org\r\nEND:VCARD\r\n")},
        {"a card file with its card", [](QMimeData& m) {
             // File names and a string can stand side by side when the string is a card rather
             // than the file's own URL.
             m.setUrls({QUrl::fromLocalFile("/tmp/j.vcf")});
             m.setData("text/x-vcard", "BEGIN:VCARD\nEND:VCARD");
         }, {"/tmp/j.vcf"}, QString("BEGIN:VCARD\nEND:VCARD")},
    };
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData mime;
        c.fill(mime);
        // Loads into the same pasteboard in each round; the file names of the first case would
        // fail the second if they were kept.
        pasteboard.loadFromMimeData(&mime);
        EXPECT_EQ(pasteboard.fileNames(), c.files);
        EXPECT_EQ(pasteboard.hasType(DragPasteboard::FilenamesType), !c.files.isEmpty());
        EXPECT_EQ(pasteboard.hasType(DragPasteboard::StringType), c.string.has_value());
        if (c.string) {
            EXPECT_EQ(pasteboard.stringForType(DragPasteboard::StringType), *c.string);
        }
    }
}

TEST(DragOperationsTest, KeysNarrowTheOperationsAsTheOldOptionAndCommandDid)
{
    struct Case
    {
        Qt::KeyboardModifiers keys;
        int mask;
        int narrowed;
    };
    const int all = DragPasteboard::OperationCopy | DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                    | DragPasteboard::OperationPrivate;
    // The keys pick one operation, which then has to be in the mask: Shift picks Generic, so a
    // mask of Copy alone leaves None. Alt changes nothing.
    const Case cases[] = {
        {Qt::NoModifier, all, all},
        {Qt::ControlModifier, all, DragPasteboard::OperationCopy},
        {Qt::ShiftModifier, all, DragPasteboard::OperationGeneric},
        {Qt::ControlModifier | Qt::ShiftModifier, all, DragPasteboard::OperationLink},
        {Qt::AltModifier, all, all},
        {Qt::ShiftModifier, DragPasteboard::OperationCopy, DragPasteboard::OperationNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.keys));
        EXPECT_EQ(DragPasteboard::narrowedOperationMask(c.mask, c.keys), c.narrowed);
    }

    // A drag of another program may choose anything; the keys still narrow it.
    QMimeData foreign;
    foreign.setText("x");
    QDropEvent plain(QPointF(1, 1), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    // Only the bits of 0x17 are compared, so further bits in the mask do not matter here.
    EXPECT_EQ(DragPasteboard::sourceOperationMask(&plain) & 0x17, 0x17);
    QDropEvent shifted(QPointF(1, 1), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(DragPasteboard::sourceOperationMask(&shifted), DragPasteboard::OperationGeneric);
}

// Answers every drop with the operation it is given.
class OperationTarget : public QWidget
{
public:
    // Qt delivers drag events only to widgets that accept drops.
    OperationTarget() { setAcceptDrops(true); }
    // Set by the test before the drop and given as the answer to enter, move and drop alike.
    int operation = DragPasteboard::OperationNone;
    int seenMask = 0;
    Qt::DropAction reported = Qt::IgnoreAction;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { DragPasteboard::setDropOperation(event, operation); }
    void dragMoveEvent(QDragMoveEvent* event) override { DragPasteboard::setDropOperation(event, operation); }
    void dropEvent(QDropEvent* event) override
    {
        // The offer is read before the answer is written to the same event.
        seenMask = DragPasteboard::sourceOperationMask(event);
        DragPasteboard::setDropOperation(event, operation);
        // Read last, because setDropOperation() is what settles the event's drop action.
        reported = event->dropAction();
    }
};

// Generic and Move both map to Qt::MoveAction, so the action Qt reports cannot tell them apart.
// The operation that the target chose has to reach runDrag() and lastDragEnd() by way of the
// pasteboard.
TEST(DragOperationsTest, GenericAndMoveStayApartAndTheDragsEndIsKnown)
{
    ScriptedDragInstaller drags;
    OperationTarget target;
    QWidget source;
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    drags.session->onDrag = [&](QWidget*, QMimeData* mime) {
        return ScriptedDragSession::dropOn(&target, {5, 5}, mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    };
    drags.session->endPoint = QPoint(700, 20);
    // Move is not named in the offer, yet a target that answers Move is expected to get Move back
    // unchanged.
    const int offered = DragPasteboard::OperationCopy | DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                        | DragPasteboard::OperationPrivate;
    for (const int operation : {DragPasteboard::OperationGeneric, DragPasteboard::OperationMove,
                                DragPasteboard::OperationCopy, DragPasteboard::OperationLink}) {
        SCOPED_TRACE(operation);
        target.operation = operation;
        pasteboard.declareTypes({kItem}, &source);
        pasteboard.setData("x", kItem);
        EXPECT_EQ(pasteboard.runDrag(&source, {}, {}, offered), operation);
        EXPECT_EQ(target.seenMask, offered) << "the source's own offer reaches the target";
        EXPECT_EQ(pasteboard.lastDragEnd().operation, operation);
        EXPECT_EQ(pasteboard.lastDragEnd().point, QPoint(700, 20));
        EXPECT_FALSE(pasteboard.lastDragEnd().cancelled);
    }

    // An empty callback drops the data nowhere. The last round ended with Link, so None also shows
    // that the earlier result was replaced.
    drags.session->onDrag = {};
    drags.session->cancelled = true;
    EXPECT_EQ(pasteboard.runDrag(&source, {}, {}, offered), DragPasteboard::OperationNone);
    EXPECT_TRUE(pasteboard.lastDragEnd().cancelled);
}

// A source in another program may delete its data once told of a move. Generic would be a move for
// our own drags, so here it has to be reported as a copy as long as a copy is offered.
TEST(DragOperationsTest, ADragOfAnotherProgramIsAnsweredWithACopySoItDeletesNothing)
{
    OperationTarget target;
    target.operation = DragPasteboard::OperationGeneric;
    QMimeData mime;
    mime.setText("selected words of an editor");
    EXPECT_EQ(ScriptedDragSession::dropOn(&target, {5, 5}, &mime, Qt::CopyAction | Qt::MoveAction),
              DragPasteboard::OperationCopy);
    EXPECT_EQ(target.reported, Qt::CopyAction);
    // Only a move offered: the answer stays within the offer.
    EXPECT_NE(ScriptedDragSession::dropOn(&target, {5, 5}, &mime, Qt::MoveAction), DragPasteboard::OperationNone);
    EXPECT_EQ(target.reported, Qt::MoveAction);
    // A target that refuses must still be reported as refusing, not turned into a copy.
    target.operation = DragPasteboard::OperationNone;
    EXPECT_EQ(ScriptedDragSession::dropOn(&target, {5, 5}, &mime, Qt::CopyAction), DragPasteboard::OperationNone);
}

} // namespace
