/*
 * Follows data through the one shared drag pasteboard: declared types and their values, the MIME
 * data made from them and read back, and a complete drag between a source and a target. Declaring
 * types comes first, since values are accepted only for declared types and a new declaration drops
 * the old values. During one of our own drags the target works on the source's pasteboard
 * directly, so what it writes there is what the source reads once runDrag() returns.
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
const QString kInfo = "KLDockInfo";
const QString kTab = "KLDockTab";

// A drop target as a dock view is one: it accepts our drags and writes the verdict.
class VerdictTarget : public QWidget
{
public:
    VerdictTarget() { setAcceptDrops(true); }
    QString verdict = "Local Delete";
    QByteArray seenItem;
    // Stays null when the drop comes from another program, as the pasteboard then has no drag
    // source.
    QObject* seenSource = nullptr;

protected:
    // A widget that does not accept the enter event gets no move or drop event from Qt.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
        // In a drag of our own the pasteboard already holds the source's declaration and values,
        // and loading would replace them. Only a foreign drag has to be read from the event.
        if (!pasteboard.dragSource())
            pasteboard.loadFromMimeData(event->mimeData());
        seenSource = pasteboard.dragSource();
        seenItem = pasteboard.dataForType(kItem);
        // This takes effect only if the source declared kInfo, as undeclared types are refused.
        pasteboard.setString(verdict, kInfo);
        event->setDropAction(Qt::MoveAction);
        // accept() keeps the action set on the line above; acceptProposedAction() would put the
        // proposed one back.
        event->accept();
    }
};

TEST(DragPasteboardTest, HoldsOnlyWhatWasDeclaredAndForgetsItOnTheNextDeclaration)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    QObject owner;
    pasteboard.declareTypes({kItem, kInfo, kTab}, &owner);
    EXPECT_TRUE(pasteboard.setData("archive", kItem));
    EXPECT_TRUE(pasteboard.setString("Delete", kInfo));
    // StringType is missing from the declaration, so the value is refused and the call says so.
    EXPECT_FALSE(pasteboard.setString("/tmp/x", DragPasteboard::StringType));
    EXPECT_EQ(pasteboard.dataForType(kItem), QByteArray("archive"));
    EXPECT_EQ(pasteboard.stringForType(kInfo), "Delete");
    // A type that was declared but never given a value reads as a null string.
    EXPECT_TRUE(pasteboard.stringForType(kTab).isNull());
    EXPECT_EQ(pasteboard.owner(), &owner);
    // The order asked for decides, not the order declared: file names are not declared, so kTab
    // comes next and wins over kItem. It counts as available although it holds no value.
    EXPECT_EQ(pasteboard.availableTypeFromArray({DragPasteboard::FilenamesType, kTab, kItem}), kTab);

    // The very same types are declared again, to show that the values go even when the list does
    // not change.
    pasteboard.declareTypes({kItem, kInfo, kTab}, nullptr);
    EXPECT_TRUE(pasteboard.dataForType(kItem).isEmpty());
    EXPECT_EQ(pasteboard.owner(), nullptr);
}

TEST(DragPasteboardTest, OtherProgramsSeeFilesAndTextAndOurTypesComeBackFromMimeData)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    pasteboard.declareTypes({kItem, kInfo, kTab, DragPasteboard::StringType, DragPasteboard::FilenamesType}, nullptr);
    pasteboard.setData(QByteArray("\x01\x02", 2), kItem);
    pasteboard.setString("Don't Delete", kInfo);
    pasteboard.setString("Apps", kTab);
    pasteboard.setString("/home/u/My File.txt", DragPasteboard::StringType);
    pasteboard.setFileNames({"/home/u/My File.txt"});

    // The caller owns the MIME data, which keeps its contents when the pasteboard is declared anew
    // below.
    std::unique_ptr<QMimeData> mime(pasteboard.makeMimeData());
    EXPECT_EQ(mime->text(), "/home/u/My File.txt");
    ASSERT_EQ(mime->urls().size(), 1);
    // The space in the file name has to be percent-encoded in the URI list, while the plain text
    // above keeps it as it is.
    EXPECT_TRUE(mime->data("text/uri-list").startsWith("file:///home/u/My%20File.txt"));
    EXPECT_EQ(mime->data(DragPasteboard::mimeTypeFor(kItem)), QByteArray("\x01\x02", 2));

    // Emptied first, so that whatever is found afterwards can only have come from the MIME data.
    pasteboard.declareTypes({}, nullptr);
    pasteboard.loadFromMimeData(mime.get());
    EXPECT_EQ(pasteboard.fileNames(), QStringList({"/home/u/My File.txt"}));
    EXPECT_EQ(pasteboard.stringForType(DragPasteboard::StringType), "/home/u/My File.txt");
    EXPECT_EQ(pasteboard.dataForType(kItem), QByteArray("\x01\x02", 2));
    EXPECT_EQ(pasteboard.stringForType(kInfo), "Don't Delete");
    EXPECT_EQ(pasteboard.stringForType(kTab), "Apps");
}

// A file whose name a property list cannot hold is left out of the file names, and the drag stays
// one of files: the file manager's text (the same file's URL) is not taken in its place.
TEST(DragPasteboardTest, AFileWhoseNameCannotBeStoredIsLeftOutAndItsTextNotTaken)
{
    // The hex escape ends at the dot, because a dot is no hex digit; the name thus holds the
    // single control character 7.
    const QString odd = QStringLiteral("/home/u/bell\x07.txt");
    const QString plain = QStringLiteral("/home/u/plain.txt");
    struct Case
    {
        const char* what;
        QStringList files;
        // The names expected to remain; the odd one is expected in leftOutFileNames() in both
        // cases.
        QStringList kept;
    };
    const Case cases[] = {
        {"alone", {odd}, {}},
        {"beside one that can be stored", {odd, plain}, {plain}},
    };
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData mime;
        QList<QUrl> urls;
        QStringList text;
        for (const QString& path : c.files) {
            urls << QUrl::fromLocalFile(path);
            // The URL as text, the way a file manager adds it beside the file list.
            text << urls.last().toString();
        }
        mime.setUrls(urls);
        mime.setText(text.join('\n'));
        pasteboard.loadFromMimeData(&mime);
        // The file names type is expected even in the first case, where no name is left to list
        // under it.
        EXPECT_EQ(pasteboard.types(), QStringList({DragPasteboard::FilenamesType}));
        EXPECT_EQ(pasteboard.fileNames(), c.kept);
        EXPECT_EQ(pasteboard.leftOutFileNames(), QStringList({odd}));
        EXPECT_FALSE(pasteboard.hasType(DragPasteboard::StringType));
    }
    // Files that can all be stored leave nothing out; a drag of our own neither.
    QMimeData fine;
    fine.setUrls({QUrl::fromLocalFile(plain)});
    pasteboard.loadFromMimeData(&fine);
    EXPECT_TRUE(pasteboard.leftOutFileNames().isEmpty());
    QMimeData oddOnly;
    oddOnly.setUrls({QUrl::fromLocalFile(odd)});
    // Fills the list of left-out names again, so that the declaration on the next line has
    // something to clear.
    pasteboard.loadFromMimeData(&oddOnly);
    pasteboard.declareTypes({kItem}, nullptr);
    EXPECT_TRUE(pasteboard.leftOutFileNames().isEmpty());
}

TEST(DragPasteboardTest, TheTargetsVerdictReachesTheSourceWhenTheDragEnds)
{
    ScriptedDragInstaller drags;
    VerdictTarget target;
    QWidget source;
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // Runs inside runDrag(), which is why isDragging() is true here and false again after the
    // call.
    drags.session->onDrag = [&](QWidget*, QMimeData* mime) {
        EXPECT_TRUE(pasteboard.isDragging());
        return ScriptedDragSession::dropOn(&target, {5, 5}, mime, Qt::CopyAction | Qt::MoveAction);
    };
    // kInfo is declared for the target's sake too, as its verdict is stored under that type.
    pasteboard.declareTypes({kItem, kInfo, kTab}, &source);
    pasteboard.setData("item", kItem);
    pasteboard.setString("Delete", kInfo);

    const int operation = pasteboard.runDrag(&source, {}, {}, DragPasteboard::OperationAll);
    // This target sets a plain Qt move and names no operation of the pasteboard, so the result is
    // derived from Qt's action. It may carry more bits than Generic, hence the mask.
    EXPECT_EQ(operation & DragPasteboard::OperationGeneric, DragPasteboard::OperationGeneric);
    EXPECT_EQ(target.seenSource, &source);
    EXPECT_EQ(target.seenItem, QByteArray("item"));
    EXPECT_EQ(pasteboard.stringForType(kInfo), "Local Delete");
    EXPECT_FALSE(pasteboard.isDragging());
    EXPECT_EQ(pasteboard.dragSource(), nullptr);
    // An assertion, because the next line reads the first entry.
    ASSERT_EQ(drags.session->drags.size(), 1);
    EXPECT_TRUE(drags.session->drags[0].formats.contains(DragPasteboard::mimeTypeFor(kItem)));

    // Dropped nowhere: the verdict stays the source's own.
    drags.session->onDrag = {};
    // The types are still declared after the first drag, so setting the value is enough. It
    // overwrites the verdict that the target left there.
    pasteboard.setString("Delete", kInfo);
    EXPECT_EQ(pasteboard.runDrag(&source, {}, {}, DragPasteboard::OperationAll), DragPasteboard::OperationNone);
    EXPECT_EQ(pasteboard.stringForType(kInfo), "Delete");
}

TEST(DragPasteboardTest, OperationsMapOntoQtActions)
{
    struct Case
    {
        int mask;
        Qt::DropActions actions;
    };
    // Generic and Move fold into one Qt action, so the mapping cannot be reversed without loss.
    // The mask 15 yields all three actions and 0 yields none.
    const Case cases[] = {
        {DragPasteboard::OperationCopy, Qt::CopyAction},
        {DragPasteboard::OperationLink, Qt::LinkAction},
        {DragPasteboard::OperationGeneric, Qt::MoveAction},
        {DragPasteboard::OperationMove, Qt::MoveAction},
        {15, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction},
        {0, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(DragPasteboard::qtActions(c.mask), c.actions);
    }
    // What the dock's sources test with 0x16 (link, generic, move) after a drop.
    EXPECT_NE(DragPasteboard::operationFor(Qt::MoveAction) & 0x16, 0);
    EXPECT_NE(DragPasteboard::operationFor(Qt::LinkAction) & 0x16, 0);
    // A copy or a refused drop has to leave these bits clear, or the source's test would take it
    // for a move or a link.
    EXPECT_EQ(DragPasteboard::operationFor(Qt::CopyAction) & 0x16, 0);
    EXPECT_EQ(DragPasteboard::operationFor(Qt::IgnoreAction), 0);
}

} // namespace
