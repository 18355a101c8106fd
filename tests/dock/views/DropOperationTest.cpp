/*
 * Builds a whole dock for each combination of skin, target and keys, plays one drag on it, and
 * then looks at the resulting operation and at the items of tabs A and B. In the first test the
 * drag starts inside the dock: the case sets the session's onDrag callback, and dragButton() then
 * sets off the drag that runs it. In the second the drag comes from outside, so the test sends the
 * enter and drop events to the target itself. Both clear the documents before each case, so a dock
 * never carries over into the next.
 */
#include "SkinTestSupport.h"

#include <QMimeData>
#include <QTest>

#include <functional>

namespace {

// Drags between the dock's views and targets, and from other programs, as the user makes them:
// a launcher item pressed and moved with or without Ctrl, or text from another program, let go
// on a target of each skin. What counts is the operation the drag ends with, whether the item
// stays where it came from, and whether the other program is told to keep its text.
class DropOperationTest : public SkinFixture
{
public:
    // Opens a dock in the given skin, with the data set before the controllers and windows are
    // made from it. The fixture's documents list owns the dock, so the returned pointer is good
    // only until that list is cleared.
    KavelDocument* skinDock(const QString& skin, const QList<KavelViewDataPtr>& tabs)
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        KavelDocument* dock = documents.back().get();
        QObject* controller = controllerOf(dock);
        // Not every skin's controller has this method, so it is looked up by name first; invoking
        // a missing one would fail with a warning from Qt.
        if (controller->metaObject()->indexOfMethod("finishSlide()") >= 0)
            QMetaObject::invokeMethod(controller, "finishSlide", Qt::DirectConnection);
        flush();
        // Every tab's view is built once it has been shown.
        for (const KavelViewDataPtr& tab : tabs)
            showTab(dock, tab->getLabel());
        // The loop ends on the last tab, so the first is brought back, as the drags start from its
        // view.
        showTab(dock, tabs.first()->getLabel());
        flush();
        return dock;
    }
    // Skins switch tabs in one of two ways: through a toggleTab slot of the controller or through
    // a tab view. The direct connection makes the slot run before this returns.
    static void showTab(KavelDocument* dock, const QString& label)
    {
        QObject* controller = controllerOf(dock);
        if (controller->metaObject()->indexOfMethod("toggleTab(QString)") >= 0)
            QMetaObject::invokeMethod(controller, "toggleTab", Qt::DirectConnection, Q_ARG(QString, label));
        else
            tabViewOf(dock)->selectTabViewItem(tabItem(dock, label));
    }
    // Reads the dock's data, not its buttons, so a test sees what the tab really holds. An unknown
    // label gives an empty list, which looks the same as an empty tab.
    static QStringList itemsOf(KavelDocument* dock, const QString& label)
    {
        for (const KavelViewDataPtr& tab : dock->getWindowData()->getTabData()) {
            if (tab->getLabel() == label)
                return itemLabels(tab);
        }
        return {};
    }
    // A part that isn't found is reported here, but the null pointer is still returned, so callers
    // check it with an ASSERT before using it.
    template <typename T = QWidget>
    static T* part(KavelDocument* dock, const QString& name)
    {
        T* found = windowOf(dock)->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

// The order must match targetNames in the test below, which is indexed by these values.
enum class Target { TabButton, Info, LauncherView, Desktop, ColumnThenOut };

struct Row
{
    const char* skin;
    const char* buttons; // the tab buttons' name in the skin's window
    const char* column;  // the box around them, passed over on the way out; empty: none
};

const Row kSkins[] = {
    {"Carmine", "TabButtonMatrix", "ButtonMatrixBox"},
    {"KLMiniDock", "TabButtons", ""},
    {"KLDrawer", "TabButtons", "BackgroundBox"},
};

// A launcher item dragged with or without Ctrl: Ctrl copies everywhere and keeps the item; no key
// moves it into another tab, and takes it out of the dock when let go outside.
TEST_F(DropOperationTest, ALauncherItemIsCopiedWithCtrlAndMovedWithoutOnEveryTarget)
{
    constexpr int copy = DragPasteboard::OperationCopy;
    constexpr int generic = DragPasteboard::OperationGeneric;
    constexpr int none = DragPasteboard::OperationNone;
    struct Case
    {
        Target target;
        Qt::KeyboardModifiers keys;
        int operation;
        bool sourceKeeps;
        bool otherTabHasIt;
    };
    // On a tab button the keys decide between moving and copying. The info button answers generic
    // or copy in the same way, yet the item stays in its tab in both cases. Outside the dock the
    // operation is none with or without Ctrl, so the operation alone can't tell whether the item
    // goes: the keys do.
    const Case cases[] = {
        {Target::TabButton, Qt::NoModifier, generic, false, true},
        {Target::TabButton, Qt::ControlModifier, copy, true, true},
        {Target::Info, Qt::NoModifier, generic, true, false},
        {Target::Info, Qt::ControlModifier, copy, true, false},
        {Target::Desktop, Qt::NoModifier, none, false, false},
        {Target::Desktop, Qt::ControlModifier, none, true, false},
        {Target::ColumnThenOut, Qt::NoModifier, none, false, false},
        {Target::ColumnThenOut, Qt::ControlModifier, none, true, false},
    };
    const char* const targetNames[] = {"tab button", "info", "launcher view", "desktop", "column, then out"};
    const QString letter = makeFile("letter.txt");
    for (const Row& skin : kSkins) {
        for (const Case& c : cases) {
            // A skin with no box around its tab buttons, marked by an empty name, has nothing to
            // pass over.
            if (c.target == Target::ColumnThenOut && !*skin.column)
                continue;
            SCOPED_TRACE(std::string(skin.skin) + ", " + targetNames[int(c.target)]
                         + (c.keys ? ", Ctrl" : ", no key"));
            documents.clear();
            flush();
            // Only A gets an item, so a letter found in B can have come there only by the drag.
            KavelViewDataPtr a = tabData("A");
            a->getItemData().append(fileItem(letter));
            KavelDocument* dock = skinDock(skin.skin, {a, tabData("B")});
            ButtonMatrix* source = matrixOf(dock, "A");
            ASSERT_NE(source, nullptr);
            auto* buttons = part<ButtonMatrix>(dock, skin.buttons);
            ASSERT_NE(buttons, nullptr);
            QWidget* info = part(dock, "InfoButtonView");
            ASSERT_NE(info, nullptr);

            // The session is shared by all cases, so its state is set anew. The end point lies far
            // outside the dock's windows, which makes a drag that no target takes end on the
            // desktop.
            drags.session->cancelled = false;
            drags.session->endPoint = QPoint(-4000, -4000);
            const Qt::KeyboardModifiers keys = c.keys;
            switch (c.target) {
            case Target::TabButton: {
                const QPoint at = cellCenter(buttons, "B");
                // The callback plays the target's part while the drag runs, and what it returns is
                // the target's answer. It captures copies, so it doesn't depend on variables of
                // this case block.
                drags.session->onDrag = [buttons, at, keys](QWidget*, QMimeData* mime) {
                    return ScriptedDragSession::dropOn(buttons, at, mime,
                                                       Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, keys);
                };
                break;
            }
            case Target::Info:
                drags.session->onDrag = [info, keys](QWidget*, QMimeData* mime) {
                    return ScriptedDragSession::dropOn(info, info->rect().center(), mime,
                                                       Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, keys);
                };
                break;
            // The drag enters the box, moves once and leaves again without a drop, and none is
            // returned. Passing over must leave no trace: the outcome has to be the same as for a
            // drag straight to the desktop. For a box of 60 by 300 the point is (30, 297), just
            // above the lower edge.
            case Target::ColumnThenOut: {
                QWidget* column = part(dock, skin.column);
                ASSERT_NE(column, nullptr);
                drags.session->onDrag = [column, keys](QWidget*, QMimeData* mime) {
                    const QPoint at(column->width() / 2, column->height() - 3);
                    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
                    QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, keys);
                    QCoreApplication::sendEvent(column, &enter);
                    QDragMoveEvent move(at, offered, mime, Qt::LeftButton, keys);
                    QCoreApplication::sendEvent(column, &move);
                    QDragLeaveEvent leave;
                    QCoreApplication::sendEvent(column, &leave);
                    return int(DragPasteboard::OperationNone);
                };
                break;
            }
            default:
                // The callback of an earlier case must be cleared, since it holds pointers to
                // widgets of a dock that no longer exists.
                drags.session->onDrag = {};
                break;
            }
            dragButton(source, "letter", keys);
            // Exactly one drag must have started. The record is emptied right after, so the next
            // case can count from zero again.
            ASSERT_EQ(drags.session->drags.size(), 1);
            drags.session->drags.clear();
            EXPECT_EQ(DragPasteboard::dragPasteboard().lastDragEnd().operation, c.operation);
            EXPECT_EQ(itemsOf(dock, "A").contains("letter"), c.sourceKeeps);
            EXPECT_EQ(itemsOf(dock, "B").contains("letter"), c.otherTabHasIt);
            // A drop may leave a sheet open on the dock; it is cancelled so that it doesn't stay
            // open into the next case.
            if (QDialog* sheet = sheetOf(dock))
                press(sheet, "Cancel");
            flush();
        }
    }
}

// Text dragged from another program (a text editor) is only ever copied: the program is told
// copy, so it keeps its text, whichever target takes it and whatever keys are held.
TEST_F(DropOperationTest, TextFromAnotherProgramIsAnsweredWithCopySoThatProgramKeepsIt)
{
    // The web address stands between other words, and the whole text must still give exactly one
    // item.
    const QString text = QStringLiteral("before www.kept-or-lost.org after");
    struct Case
    {
        const char* skin;
        const char* buttons; // empty: the launcher view of tab B as target
        Qt::KeyboardModifiers keys;
    };
    const Case cases[] = {
        {"Carmine", "TabButtonMatrix", Qt::NoModifier},   {"Carmine", "TabButtonMatrix", Qt::ShiftModifier},
        {"KLMiniDock", "TabButtons", Qt::NoModifier},     {"KLDrawer", "TabButtons", Qt::NoModifier},
        {"KLStandard", "", Qt::NoModifier},               {"KLStandard", "", Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + (*c.buttons ? " tab button" : " launcher view")
                     + (c.keys ? ", with a key" : ""));
        documents.clear();
        flush();
        KavelDocument* dock = skinDock(c.skin, {tabData("A"), tabData("B")});
        QWidget* target = nullptr;
        QPoint at;
        if (*c.buttons) {
            auto* buttons = part<ButtonMatrix>(dock, c.buttons);
            ASSERT_NE(buttons, nullptr);
            target = buttons;
            at = cellCenter(buttons, "B");
        } else {
            showTab(dock, "B");
            flush();
            ButtonMatrix* view = matrixOf(dock, "B");
            ASSERT_NE(view, nullptr);
            target = view;
            // A free cell is chosen, so the drop doesn't land on an existing button.
            at = freeCell(view);
        }
        // Nothing declared by an earlier drag inside the dock may still be on the pasteboard, or
        // this drag could pass for one of the dock's own.
        DragPasteboard::dragPasteboard().declareTypes({}, nullptr);
        QMimeData mime;
        mime.setText(text);
        // The source offers a move as well as a copy. If the target chose the move, the other
        // program would be entitled to remove its text.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, c.keys);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, c.keys);
        // A drop event made by hand works out its default action from the offered actions and the
        // keys, so the action agreed on entering is carried over to it here.
        drop.setDropAction(enter.dropAction());
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the other program keeps its text";
        EXPECT_EQ(itemsOf(dock, "B").size(), 1) << "the text became an item of tab B";
    }
}

} // namespace
