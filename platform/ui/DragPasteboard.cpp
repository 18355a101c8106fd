#include "DragPasteboard.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");
const QChar kFileSeparator = QLatin1Char('\n');
const QString kOwnPrefix = QStringLiteral("application/x-desksuite-");

// The desktop's drag and drop.
class QtDragSession final : public DragPasteboard::Session
{
public:
    int run(QWidget* source, QMimeData* mime, const QPixmap& image, const QPoint& hotSpot, int operationMask) override
    {
        auto* drag = new QDrag(source);
        drag->setMimeData(mime);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(hotSpot);
        }
        const Qt::DropActions actions = DragPasteboard::qtActions(operationMask);
        const Qt::DropAction chosen = drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
        drag->deleteLater();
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
    m_contents.clear();
    m_owner = owner;
}

QString DragPasteboard::availableTypeFromArray(const QStringList& types) const
{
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
    return joined.isEmpty() ? QStringList() : joined.split(kFileSeparator);
}

QMimeData* DragPasteboard::makeMimeData() const
{
    auto* mime = new QMimeData;
    for (const QString& type : m_types) {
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
    if (m_dragging || !mime)
        return;
    QStringList types;
    QHash<QString, QByteArray> contents;
    for (const QString& format : mime->formats()) {
        if (!format.startsWith(kOwnPrefix))
            continue;
        const QString type = format.mid(kOwnPrefix.size());
        if (!type.isEmpty() && mimeTypeFor(type) == format) {
            types << type;
            contents.insert(type, mime->data(format));
        }
    }
    QStringList paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (!paths.isEmpty()) {
        types << FilenamesType;
        contents.insert(FilenamesType, paths.join(kFileSeparator).toUtf8());
    }
    if (mime->hasText()) {
        types << StringType;
        contents.insert(StringType, mime->text().toUtf8());
    }
    m_types = types;
    m_contents = contents;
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
    const int operation = session->run(source, makeMimeData(), image, hotSpot, operationMask);
    m_dragging = false;
    m_source = nullptr;
    return operation;
}

Qt::DropActions DragPasteboard::qtActions(int operationMask)
{
    Qt::DropActions actions;
    if (operationMask & OperationCopy)
        actions |= Qt::CopyAction;
    if (operationMask & OperationLink)
        actions |= Qt::LinkAction;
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
    std::unique_ptr<QMimeData> owned(mime);
    drags.append({source, mime->formats(), operationMask});
    return onDrag ? onDrag(source, mime) : DragPasteboard::OperationNone;
}

int ScriptedDragSession::dropOn(QWidget* target, const QPoint& pos, const QMimeData* mime, Qt::DropActions actions,
                                Qt::KeyboardModifiers modifiers)
{
    if (!target)
        return DragPasteboard::OperationNone;
    QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return DragPasteboard::OperationNone;
    // As the desktop does, a target that took the drag keeps it while it moves unless it refuses.
    QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, modifiers);
    move.setDropAction(enter.dropAction());
    move.accept();
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return DragPasteboard::OperationNone;
    }
    QDropEvent drop(QPointF(pos), actions, mime, Qt::LeftButton, modifiers);
    drop.setDropAction(move.dropAction());
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? DragPasteboard::operationFor(drop.dropAction()) : DragPasteboard::OperationNone;
}
