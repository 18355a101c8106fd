/*
 * Carries typed data from a drag's source to its target, translating the suite's types and
 * operation bits to and from Qt's MIME data and drop actions. A source declares types, fills them
 * and calls runDrag, which packs them and hands them to a session. A target loads the event's MIME
 * data, answers with an operation and reads the types. One shared pasteboard serves both ends:
 * during a drag of this program the source's contents stay in place, and the target's choice is
 * noted there for runDrag to return.
 */
#include "DragPasteboard.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");
const QChar kFileSeparator = QLatin1Char('\n');
const QString kOwnPrefix = QStringLiteral("application/x-desksuite-");
// The operations the source offers, in the old values (decimal), for targets of the suite.
const QString kOperationsMime = QStringLiteral("application/x-desksuite-drag-operations");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QStringList kCardTypes = {QStringLiteral("text/vcard"), QStringLiteral("text/x-vcard"),
                                QStringLiteral("text/directory")};

// Text another program offers in a format of its own: UTF-16 when it looks like it (the
// browsers' link format), else UTF-8.
QString decodeForeignText(const QByteArray& bytes)
{
    // The bytes 68 00 74 00 are read as "ht": a zero second byte is what little-endian UTF-16
    // gives when the first character is below U+0100. Text starting with any other character is
    // recognised by its byte order mark, which is then removed.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && (bytes.at(1) == 0 || bytes.startsWith("\xff\xfe"))) {
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromUtf8(bytes);
}

// Notes an Escape pressed while the desktop's drag runs. Installed once the drag's own event
// loop runs, so that it sees the key before the drag takes it.
class EscapeWatcher final : public QObject
{
public:
    bool pressed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            pressed = true;
        // The key is only noted, not consumed, because the drag itself needs it to cancel.
        return false;
    }
};

// The desktop's drag and drop.
class QtDragSession final : public DragPasteboard::Session
{
public:
    int run(QWidget* source, QMimeData* mime, const QPixmap& image, const QPoint& hotSpot, int operationMask) override
    {
        auto* drag = new QDrag(source);
        // The drag owns the MIME data from here on.
        drag->setMimeData(mime);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(hotSpot);
        }
        const Qt::DropActions actions = DragPasteboard::qtActions(operationMask);
        EscapeWatcher watcher;
        // Qt runs the filter installed last first, so the watcher has to go in after the drag's
        // own. A zero timer fires from the loop inside exec, when that has happened. With the
        // watcher as its context, a timer that has not fired is dropped when the watcher goes.
        QTimer::singleShot(0, &watcher, [&watcher] { QCoreApplication::instance()->installEventFilter(&watcher); });
        // The drag may be deleted while exec runs; the guarded pointer then turns null instead of
        // dangling.
        const QPointer<QDrag> running(drag);
        const Qt::DropAction chosen = drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
        QCoreApplication::instance()->removeEventFilter(&watcher);
        // Qt deletes the drag once the target has its data; on X11 the target asks for it only after
        // exec returned. Until then the drag must also outlive its source widget, which may be
        // closed or rebuilt first (a dock closed right after the drop).
        if (running)
            running->setParent(QCoreApplication::instance());
        DragPasteboard::dragPasteboard().noteDragEnd(QCursor::pos(), watcher.pressed);
        return DragPasteboard::operationFor(chosen);
    }
};

std::unique_ptr<DragPasteboard::Session>& installedSession()
{
    static std::unique_ptr<DragPasteboard::Session> session;
    return session;
}

} // namespace

DragPasteboard::Session::~Session() = default;

DragPasteboard& DragPasteboard::dragPasteboard()
{
    static DragPasteboard pasteboard;
    return pasteboard;
}

void DragPasteboard::installSession(std::unique_ptr<Session> session)
{
    // The old session is destroyed here, so this must not be called from within its run. After
    // nullptr, the next runDrag makes the desktop's session.
    installedSession() = std::move(session);
}

QString DragPasteboard::mimeTypeFor(const QString& type)
{
    if (type == StringType)
        return kPlainText;
    if (type == FilenamesType)
        return kUriList;
    // Types of the suite's own programs; a name with other characters than ASCII letters and
    // digits has no MIME type and stays inside the program.
    for (const QChar c : type) {
        // The range test keeps out accented letters, which isLetterOrNumber alone would accept.
        // "Card2" gets the prefix and becomes a MIME type; "My Card" has none because of the
        // space.
        if (c.unicode() >= 128 || !c.isLetterOrNumber())
            return {};
    }
    return type.isEmpty() ? QString() : kOwnPrefix + type;
}

void DragPasteboard::declareTypes(const QStringList& types, QObject* owner)
{
    m_types.clear();
    for (const QString& type : types) {
        if (!m_types.contains(type))
            m_types << type;
    }
    // Contents are emptied with every declaration, so types must be declared before data is set;
    // setData refuses a type that is not declared.
    m_contents.clear();
    m_leftOutFiles.clear();
    m_owner = owner;
}

QString DragPasteboard::availableTypeFromArray(const QStringList& types) const
{
    // The order of the caller's list decides, not the order of declaration. A declared type counts
    // even when its data has not been set.
    for (const QString& type : types) {
        if (m_types.contains(type))
            return type;
    }
    return {};
}

bool DragPasteboard::setData(const QByteArray& data, const QString& type)
{
    if (!m_types.contains(type))
        return false;
    m_contents.insert(type, data);
    return true;
}

bool DragPasteboard::setString(const QString& text, const QString& type)
{
    return setData(text.toUtf8(), type);
}

bool DragPasteboard::setFileNames(const QStringList& paths)
{
    return setData(paths.join(kFileSeparator).toUtf8(), FilenamesType);
}

QByteArray DragPasteboard::dataForType(const QString& type) const
{
    return m_contents.value(type);
}

QString DragPasteboard::stringForType(const QString& type) const
{
    const auto it = m_contents.constFind(type);
    return it == m_contents.cend() ? QString() : QString::fromUtf8(*it);
}

QStringList DragPasteboard::fileNames() const
{
    const QString joined = stringForType(FilenamesType);
    // Splitting an empty string would give a list with one empty name, not an empty list.
    return joined.isEmpty() ? QStringList() : joined.split(kFileSeparator);
}

QMimeData* DragPasteboard::makeMimeData() const
{
    auto* mime = new QMimeData;
    for (const QString& type : m_types) {
        // A type declared but not filled is not offered, so that a target is not promised data it
        // cannot get.
        if (!m_contents.contains(type))
            continue;
        if (type == FilenamesType) {
            QList<QUrl> urls;
            for (const QString& path : fileNames())
                urls << QUrl::fromLocalFile(path);
            mime->setUrls(urls);
        } else if (type == StringType) {
            mime->setText(stringForType(type));
        } else if (!mimeTypeFor(type).isEmpty()) {
            mime->setData(mimeTypeFor(type), m_contents.value(type));
        }
    }
    return mime;
}

void DragPasteboard::loadFromMimeData(const QMimeData* mime)
{
    // During a drag of this program the contents are already here. Reloading them would lose the
    // types that have no MIME type.
    if (m_dragging || !mime)
        return;
    QStringList types;
    QHash<QString, QByteArray> contents;
    for (const QString& format : mime->formats()) {
        if (!format.startsWith(kOwnPrefix))
            continue;
        const QString type = format.mid(kOwnPrefix.size());
        // The name must translate back to the same format. This also keeps out the format that
        // carries the operations: the rest of its name contains a hyphen, so mimeTypeFor gives an
        // empty string for it.
        if (!type.isEmpty() && mimeTypeFor(type) == format) {
            types << type;
            contents.insert(type, mime->data(format));
        }
    }
    // Taken before the file and string types are added below, which would make every drag with
    // files look like the suite's own.
    const bool ours = !types.isEmpty();
    QStringList paths;
    QStringList leftOut;
    QString firstLink;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            // A file whose name a property list cannot hold could not be found again once stored.
            const QString path = url.toLocalFile();
            (PropertyList::storableText(path) == path ? paths : leftOut) << path;
        } else if (firstLink.isEmpty() && url.isValid()) {
            firstLink = url.toString();
        }
    }
    // Left-out files count too. A drag of nothing but such files is still a drag of files: it gets
    // the file type with an empty list, and its plain text is not used.
    const bool files = !paths.isEmpty() || !leftOut.isEmpty();
    if (files) {
        types << FilenamesType;
        contents.insert(FilenamesType, paths.join(kFileSeparator).toUtf8());
    }
    // The string: an address card, else a browser's link, else plain text, else a link of the
    // URI list. A drag of files from another program keeps only a card: a file manager's text is
    // the same files again. A drag of the suite's own keeps its text as it is.
    QString text;
    for (const QString& cardType : kCardTypes) {
        if (text.isEmpty() && mime->hasFormat(cardType))
            text = decodeForeignText(mime->data(cardType));
    }
    if (ours && mime->hasText()) {
        text = mime->text();
    } else if (!files) {
        // This format has the address on its first line and the page's title on the next; only the
        // address is kept.
        if (text.isEmpty() && mime->hasFormat(kMozUrl))
            text = decodeForeignText(mime->data(kMozUrl)).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (text.isEmpty() && mime->hasText())
            text = mime->text();
        if (text.isEmpty())
            text = firstLink;
    }
    // Another program's text is kept as a property list can hold it (the dock stores it so).
    text = PropertyList::storableText(text);
    if (!text.isEmpty()) {
        types << StringType;
        contents.insert(StringType, text.toUtf8());
    }
    // The new state is built in locals and put in place as a whole. Owner and source are cleared
    // because they belong to an earlier drag of this program.
    m_types = types;
    m_contents = contents;
    m_leftOutFiles = leftOut;
    m_owner = nullptr;
    m_source = nullptr;
}

int DragPasteboard::runDrag(QWidget* source, const QPixmap& image, const QPoint& hotSpot, int operationMask)
{
    std::unique_ptr<Session>& session = installedSession();
    if (!session)
        session = std::make_unique<QtDragSession>();
    m_source = source;
    m_dragging = true;
    m_targetOperation = OperationNone;
    // Cleared before the session runs, because the session notes the end point and the cancelling
    // itself; only the operation is added afterwards.
    m_lastEnd = DragEnd();
    QMimeData* mime = makeMimeData();
    // Qt's actions cannot tell Generic from Move, so the exact bits travel beside them.
    mime->setData(kOperationsMime, QByteArray::number(operationMask & OperationAll));
    // The session takes over the MIME data and returns when the drag has ended. A target in this
    // program answers meanwhile through setDropOperation. If it chose Generic, Qt reports a move,
    // the session returns Generic and Move together, and the step below reduces that to Generic.
    // For a target in another program both bits remain.
    int operation = session->run(source, mime, image, hotSpot, operationMask);
    // Qt reports one move; a target of this program said which of Generic and Move it chose.
    if ((operation & (OperationGeneric | OperationMove))
        && (m_targetOperation == OperationGeneric || m_targetOperation == OperationMove))
        operation = m_targetOperation;
    m_dragging = false;
    m_source = nullptr;
    m_lastEnd.operation = operation;
    return operation;
}

void DragPasteboard::noteDragEnd(const QPoint& point, bool cancelled)
{
    m_lastEnd.point = point;
    m_lastEnd.cancelled = cancelled;
}

int DragPasteboard::sourceOperationMask(const QDropEvent* event)
{
    if (!event)
        return OperationNone;
    const QMimeData* mime = event->mimeData();
    // A drag without the suite's format, or with an unreadable number in it, is taken to offer all
    // four. setDropOperation later fits the choice to the actions Qt allows.
    int mask = OperationCopy | OperationLink | OperationGeneric | OperationMove;
    if (mime && mime->hasFormat(kOperationsMime)) {
        bool ok = false;
        const int carried = mime->data(kOperationsMime).trimmed().toInt(&ok);
        if (ok)
            mask = carried & OperationAll;
    }
    return narrowedOperationMask(mask, event->modifiers());
}

int DragPasteboard::narrowedOperationMask(int mask, Qt::KeyboardModifiers modifiers)
{
    const bool option = isOptionHeld(modifiers);
    const bool command = isCommandHeld(modifiers);
    // Both keys together must be tested before either alone. If the source does not offer what the
    // keys ask for, the mask becomes empty and the drop is refused.
    if (option && command)
        return mask & OperationLink;
    if (option)
        return mask & OperationCopy;
    if (command)
        return mask & OperationGeneric;
    return mask;
}

int DragPasteboard::dropOperationFor(const QDropEvent* event, int preferred)
{
    const int mask = sourceOperationMask(event);
    // A preference of several bits is taken only when all of them are offered. None is excluded
    // first, since it would pass the mask test against any mask.
    if (preferred != OperationNone && (mask & preferred) == preferred)
        return preferred;
    // With a preference for Copy and a source that offers only Link and Move, the answer is Link,
    // the first of this order that is offered.
    for (const int each : {int(OperationCopy), int(OperationLink), int(OperationGeneric), int(OperationMove)}) {
        if (mask & each)
            return each;
    }
    return OperationNone;
}

int DragPasteboard::answerDrop(QDropEvent* event, int preferred)
{
    const int operation = dropOperationFor(event, preferred);
    setDropOperation(event, operation);
    return operation;
}

void DragPasteboard::setDropOperation(QDropEvent* event, int operation)
{
    if (!event)
        return;
    DragPasteboard& pasteboard = dragPasteboard();
    // Each answer replaces the one before, including a refusal, so the last one given during the
    // drag is what runDrag sees.
    if (pasteboard.m_dragging)
        pasteboard.m_targetOperation = operation;
    if (operation == OperationNone) {
        event->ignore();
        return;
    }
    const Qt::DropActions possible = event->possibleActions();
    Qt::DropAction action = Qt::IgnoreAction;
    // Another program is told of a copy whenever it allows one, whatever operation was chosen
    // here, because a source told of a move may remove its original.
    if (!pasteboard.m_dragging && (possible & Qt::CopyAction)) {
        action = Qt::CopyAction;
    } else {
        const Qt::DropActions wanted = qtActions(operation);
        for (const Qt::DropAction each : {Qt::MoveAction, Qt::LinkAction, Qt::CopyAction}) {
            if ((wanted & each) && (possible & each)) {
                action = each;
                break;
            }
        }
        // Nothing wanted is possible, yet the target did accept, so the drop goes through as a
        // copy, or else as Qt proposed.
        if (action == Qt::IgnoreAction)
            action = (possible & Qt::CopyAction) ? Qt::CopyAction : event->proposedAction();
    }
    event->setDropAction(action);
    // Plain accept keeps the action just set; acceptProposedAction would put the proposed one
    // back.
    event->accept();
}

Qt::DropActions DragPasteboard::qtActions(int operationMask)
{
    Qt::DropActions actions;
    if (operationMask & OperationCopy)
        actions |= Qt::CopyAction;
    if (operationMask & OperationLink)
        actions |= Qt::LinkAction;
    // Generic and Move share one Qt action, so the way back cannot separate them: Copy with
    // Generic becomes Copy and Move in Qt, and operationMaskFor turns that into Copy, Generic and
    // Move.
    if (operationMask & (OperationGeneric | OperationMove))
        actions |= Qt::MoveAction;
    return actions;
}

int DragPasteboard::operationFor(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return OperationCopy;
    case Qt::LinkAction: return OperationLink;
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return OperationGeneric | OperationMove;
    default: return OperationNone;
    }
}

int DragPasteboard::operationMaskFor(Qt::DropActions actions)
{
    int mask = OperationNone;
    if (actions & Qt::CopyAction)
        mask |= OperationCopy;
    if (actions & Qt::LinkAction)
        mask |= OperationLink;
    if (actions & Qt::MoveAction)
        mask |= OperationGeneric | OperationMove;
    return mask;
}

int ScriptedDragSession::run(QWidget* source, QMimeData* mime, const QPixmap&, const QPoint&, int operationMask)
{
    // The session owns the MIME data, as a real drag would, and deletes it on return, so onDrag
    // must not keep the pointer.
    std::unique_ptr<QMimeData> owned(mime);
    // Recorded before onDrag runs, so the handler already finds this drag in the list.
    drags.append({source, mime->formats(), operationMask});
    const int operation = onDrag ? onDrag(source, mime) : DragPasteboard::OperationNone;
    DragPasteboard::dragPasteboard().noteDragEnd(endPoint, cancelled);
    return operation;
}

int ScriptedDragSession::dropOn(QWidget* target, const QPoint& pos, const QMimeData* mime, Qt::DropActions actions,
                                Qt::KeyboardModifiers modifiers)
{
    if (!target)
        return DragPasteboard::OperationNone;
    QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    // A target that refused the enter event gets neither a move nor a leave.
    if (!enter.isAccepted())
        return DragPasteboard::OperationNone;
    // As the desktop does, a target that took the drag keeps it while it moves unless it refuses.
    QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, modifiers);
    // The action chosen on entering is carried into the move, and that of the move into the drop,
    // so a target that sets it only once keeps its choice.
    move.setDropAction(enter.dropAction());
    move.accept();
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        // The target had taken the drag, so it is told of the end and can undo what it showed on
        // entering.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return DragPasteboard::OperationNone;
    }
    QDropEvent drop(QPointF(pos), actions, mime, Qt::LeftButton, modifiers);
    drop.setDropAction(move.dropAction());
    QCoreApplication::sendEvent(target, &drop);
    // A move comes back as Generic and Move together; when dropOn is called from onDrag within
    // runDrag, the target's noted choice narrows it.
    return drop.isAccepted() ? DragPasteboard::operationFor(drop.dropAction()) : DragPasteboard::OperationNone;
}
