#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDropEvent;
class QMimeData;
class QWidget;

// The drag pasteboard: one per process, holding what the drag under way carries, as the old
// platform's drag pasteboard did. A drag source declares types and sets their contents before it
// starts the drag (runDrag); a drop target of this program reads them, and may write them (the
// dock's drop verdict), while the drag is under way; the source reads them again when runDrag
// returns. Drags from other programs are read into it from their MIME data (loadFromMimeData),
// and the drag a source starts offers the MIME data for the types other programs understand.
//
// Type names are the old platform's names for ours ("KLDockPboardType", ...) and StringType and
// FilenamesType for plain text and file lists. Main thread only.
class DragPasteboard
{
public:
    static inline const QString StringType = QStringLiteral("NSStringPboardType");
    static inline const QString FilenamesType = QStringLiteral("NSFilenamesPboardType");

    // The drag operations with the old platform's values, which the dock's rules test as masks.
    enum Operation { OperationNone = 0, OperationCopy = 1, OperationLink = 2, OperationGeneric = 4,
                     OperationPrivate = 8, OperationMove = 16, OperationAll = 0x1f };

    static DragPasteboard& dragPasteboard();

    // The MIME type that carries a pasteboard type between programs; empty for a type that stays
    // inside the program.
    static QString mimeTypeFor(const QString& type);

    // Forgets every type and its contents, then offers these (without contents yet).
    void declareTypes(const QStringList& types, QObject* owner);
    QStringList types() const { return m_types; }
    QObject* owner() const { return m_owner; }
    bool hasType(const QString& type) const { return m_types.contains(type); }
    // The first of the given types that the pasteboard offers; empty when none.
    QString availableTypeFromArray(const QStringList& types) const;

    // Setting the contents of a type that was not declared does nothing and answers false.
    bool setData(const QByteArray& data, const QString& type);
    bool setString(const QString& text, const QString& type);
    bool setFileNames(const QStringList& paths);
    // Empty (null) when the type holds nothing.
    QByteArray dataForType(const QString& type) const;
    QString stringForType(const QString& type) const;
    QStringList fileNames() const;

    // The widget whose drag is under way in this program, null while there is none (or the
    // drag comes from another program).
    QObject* dragSource() const { return m_source; }
    bool isDragging() const { return m_dragging; }

    // The MIME data of the declared types, for a drag that may leave the program.
    QMimeData* makeMimeData() const;
    // Takes a drag from another program: its file URLs as file names, its text as string, and
    // the MIME types of our own types. Does nothing while a drag of this program is under way.
    // Text comes in as PropertyList::storableText makes it; a file whose name that would change
    // is left out of the file names (leftOutFileNames), and a drag of local files stays one of
    // files even when every file was left out: its text is never taken in their place.
    void loadFromMimeData(const QMimeData* mime);
    // The local files of the last drag of another program that were left out; empty for a drag
    // of this program.
    QStringList leftOutFileNames() const { return m_leftOutFiles; }

    // Runs a drag of the pasteboard's contents from source with the image under the pointer at
    // hotSpot, allowing the operations of the mask (the old values). Returns when the drop is
    // over, with the operation the target chose (OperationNone when dropped nowhere).
    int runDrag(QWidget* source, const QPixmap& image, const QPoint& hotSpot, int operationMask);

    // The old operation values to Qt's actions and back. Generic and Move both mean a Qt move.
    static Qt::DropActions qtActions(int operationMask);
    static int operationFor(Qt::DropAction action);
    static int operationMaskFor(Qt::DropActions actions);

    // The old modifier keys of a drag on Linux: Option is Ctrl (copy), Command is Shift (move).
    static bool isOptionHeld(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ControlModifier; }
    static bool isCommandHeld(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ShiftModifier; }
    // The operations a drop may choose from (old values): the mask the source offered, carried in
    // our own MIME data since Qt has one move for Generic and Move; every operation for a drag of
    // another program, whose own offer only limits the Qt action reported back. Narrowed by the
    // keys as the old platform did: Option to Copy, Command to Generic, both to Link.
    static int sourceOperationMask(const QDropEvent* event);
    static int narrowedOperationMask(int mask, Qt::KeyboardModifiers modifiers);
    // A drop target answers a drag enter, move or drop with an old operation; OperationNone
    // refuses. The exact operation reaches a source of this program through runDrag's answer; a
    // drag of another program is answered with a copy where it offers one, so that it never
    // deletes what it dragged.
    static void setDropOperation(QDropEvent* event, int operation);
    // The operation a target answers, decided here for every target: the one it prefers when the
    // drag's key-narrowed mask (sourceOperationMask) holds it, else copy when the mask holds that,
    // else the first the mask holds of link, generic and move; OperationNone when the keys leave
    // nothing. So Option (Ctrl) always copies, and a target never answers what was not offered.
    static int dropOperationFor(const QDropEvent* event, int preferred);
    // chooses and answers in one call; returns the operation.
    static int answerDrop(QDropEvent* event, int preferred);

    // How the last drag of this program ended: the target's operation, the pointer's place on
    // the screen (global coordinates), and whether the user cancelled it (Escape).
    struct DragEnd
    {
        int operation = OperationNone;
        QPoint point;
        bool cancelled = false;
    };
    DragEnd lastDragEnd() const { return m_lastEnd; }
    // Sessions tell where and how their drag ended.
    void noteDragEnd(const QPoint& point, bool cancelled);

    // Runs the drags: the desktop's drag and drop unless a test installed another.
    class Session
    {
    public:
        virtual ~Session();
        // The drop operation chosen by the target, or OperationNone.
        virtual int run(QWidget* source, QMimeData* mime, const QPixmap& image, const QPoint& hotSpot,
                        int operationMask) = 0;
    };
    static void installSession(std::unique_ptr<Session> session);

private:
    DragPasteboard() = default;

    QStringList m_types;
    QHash<QString, QByteArray> m_contents;
    QStringList m_leftOutFiles;
    QPointer<QObject> m_owner;
    QPointer<QObject> m_source;
    bool m_dragging = false;
    int m_targetOperation = OperationNone;
    DragEnd m_lastEnd;
};

// A drag session for tests: each drag runs the function set for it, which may deliver the drop to
// a widget with dropOn; without a function the drag ends nowhere. Remembers the drags it ran.
class ScriptedDragSession final : public DragPasteboard::Session
{
public:
    struct Drag
    {
        QWidget* source;
        QStringList formats;
        int operationMask;
    };
    std::function<int(QWidget* source, QMimeData* mime)> onDrag;
    QList<Drag> drags;
    // Where the pointer is when the drag ends and whether it ends by Escape.
    QPoint endPoint;
    bool cancelled = false;

    int run(QWidget* source, QMimeData* mime, const QPixmap& image, const QPoint& hotSpot, int operationMask) override;

    // Sends the drag enter, move and drop events a drag over target at pos would bring, with the
    // given Qt actions and keys. Answers the target's operation (old values), OperationNone when
    // it refused the drag or the drop.
    static int dropOn(QWidget* target, const QPoint& pos, const QMimeData* mime, Qt::DropActions actions,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};

// Installs a ScriptedDragSession for the life of the object.
class ScriptedDragInstaller
{
public:
    ScriptedDragInstaller()
    {
        auto made = std::make_unique<ScriptedDragSession>();
        session = made.get();
        DragPasteboard::installSession(std::move(made));
    }
    ~ScriptedDragInstaller() { DragPasteboard::installSession(nullptr); }
    ScriptedDragInstaller(const ScriptedDragInstaller&) = delete;
    ScriptedDragInstaller& operator=(const ScriptedDragInstaller&) = delete;

    ScriptedDragSession* session;
};
