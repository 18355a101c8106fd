/*
 * Opens docks on test data in a fresh home and gives the tests ways to find their tabs, views,
 * buttons and sheets by label and to work them with mouse events and drags. The constructor
 * installs the fakes before any dock is made, and the destructor removes them after the last dock
 * is gone. A test usually calls newDock, then flush, then looks. A drag runs to its end inside the
 * call that starts it, so its ending must be set on the drag session first. The fixture owns the
 * documents, and the plain pointers it hands out last until documents is cleared.
 */
#pragma once

#include "ArchiveWriter.h"
#include "ButtonMatrix.h"
#include "DockTestSupport.h"
#include "DragPasteboard.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "Sheet.h"
#include "SheetOpenPanel.h"
#include "SkinController.h"
#include "SoundService.h"
#include "TabView.h"
#include "TestEnvironment.h"
#include "ViewController.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

// A home of its own, KavelDock's real skins and views, and fakes for whatever waits for a person
// or starts another program.
class SkinFixture : public ::testing::Test
{
public:
    // The members are constructed before this body runs, so the recorders and installers among
    // them are in place before the fresh home is made. The skin manager and the docks come after
    // it.
    SkinFixture()
    {
        home = TestEnvironment::freshHome();
        KavelArchiving::registerClasses();
        auto fakeWorkspace = std::make_unique<FakeWorkspace>();
        // The pointer is taken before the move, which leaves fakeWorkspace empty. Workspace owns
        // the fake from then on, so the pointer must not be used once the destructor has installed
        // null.
        workspace = fakeWorkspace.get();
        Workspace::install(std::move(fakeWorkspace));
        auto panel = std::make_unique<FakeSheetOpenPanel>();
        locatePanel = panel.get();
        SheetOpenPanel::install(std::move(panel));
        host = std::make_unique<FakeDocumentHost>(std::make_shared<KLSkinManager>());
    }
    ~SkinFixture() override
    {
        // Docks go first and the flush carries out their deferred deletions while the fakes still
        // stand, so that closing code does not run without them.
        documents.clear();
        flush();
        Workspace::install(nullptr);
        SheetOpenPanel::install(nullptr);
    }

    // A new dock in the standard skin, as the application makes one.
    KavelDocument* newDock(const QList<KavelViewDataPtr>& tabs = {})
    {
        auto document = std::make_unique<KavelDocument>(*host);
        // With no tabs given, the document keeps the data it was constructed with.
        if (!tabs.isEmpty()) {
            KavelSkinDataPtr data = KavelSkinData::create();
            data->setTabData(tabs);
            data->setType(QStringLiteral("KLStandard"));
            document->setWindowData(data);
        }
        // The data, with the skin's type in it, must be set before this call so that the window is
        // made for it.
        document->makeWindowControllers();
        // This is EXPECT because the function returns a value: the ASSERT macros work only in
        // functions that return void.
        EXPECT_EQ(document->windowControllers().size(), 1);
        document->showWindows();
        documents.push_back(std::move(document));
        // The vector holds unique pointers, so this address stays valid when later docks make it
        // grow.
        return documents.back().get();
    }

    // A plain sendPostedEvents outside an event loop leaves deleteLater requests waiting, so the
    // second call names them. They come last, after the first pass has delivered its events and
    // perhaps asked for more deletions. Nothing here waits for timers or for the window system.
    static void flush()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void clickTab(KavelDocument* document, const QString& label)
    {
        TabView* tabs = tabViewOf(document);
        const int index = tabs->indexOfTabViewItem(tabItem(document, label));
        // An unknown label ends here, before a click at a meaningless place. ASSERT leaves just
        // this function, so the calling test goes on.
        ASSERT_GE(index, 0) << label.toStdString();
        scrollIntoSight(tabs, index);
        // The rectangle is read after the scrolling, which may have moved the tab.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // A tab out of sight is brought in with the arrows, as a person would.
    static void scrollIntoSight(TabView* tabs, int index)
    {
        // The number of tabs bounds the clicks, so an arrow that moves nothing cannot keep the
        // loop running. A tab wider than the visible area never fits and ends the loop the same
        // way.
        for (int step = 0; step < tabs->numberOfTabViewItems(); ++step) {
            const QRect tab = tabs->tabRect(index);
            if (tabs->visibleTabArea().contains(tab))
                return;
            // The side is chosen by the tab's left edge. In an area from 20 to 340, a tab from 300
            // to 390 is cut at the right: 300 is not below 20, so the right arrow is clicked.
            const bool left = tab.left() < tabs->visibleTabArea().left();
            auto* arrow = tabs->findChild<QToolButton*>(left ? "TabScrollLeft" : "TabScrollRight");
            if (!arrow || !arrow->isVisible())
                return;
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
    }

    static DocumentWindowController* controllerOf(KavelDocument* document)
    {
        // Null for a document without a controller. windowOf uses the result unchecked, so it and
        // the helpers built on it need a dock whose window controller exists.
        return document->windowControllers().value(0);
    }
    static SkinController* skinOf(KavelDocument* document) { return qobject_cast<SkinController*>(controllerOf(document)); }
    // Calls through the skin protocol, as KavelDock makes them: a skin's own class lives in its
    // plug-in, which the test program does not link.
    static SkinController* asSkin(SkinController* controller) { return controller; }
    static QWidget* windowOf(KavelDocument* document) { return controllerOf(document)->window(); }
    static TabView* tabViewOf(KavelDocument* document) { return windowOf(document)->findChild<TabView*>(); }
    static QDialog* sheetOf(KavelDocument* document) { return Sheet::attachedSheet(windowOf(document)); }
    // A control of a sheet by its name; a missing one fails the test.
    template <typename T = QWidget>
    static T* control(QDialog* sheet, const QString& name)
    {
        // A missing sheet counts as a missing control. The failure is recorded and null returned,
        // so the caller must still check before using the result.
        T* found = sheet ? sheet->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Clicks the sheet's button with that title or name.
    static void press(QDialog* sheet, const QString& title)
    {
        ASSERT_NE(sheet, nullptr);
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (button->text() == title || button->objectName() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    // The next drag ends on target at a point; the verdict it left is kept.
    void dropNextDragOn(QWidget* target, const QPoint& at)
    {
        // Cleared so that a drag that never reaches the target cannot show the verdict of an
        // earlier one.
        verdict.clear();
        drags.session->onDrag = [this, target, at](QWidget*, QMimeData* mime) {
            const int operation = ScriptedDragSession::dropOn(target, at, mime, Qt::CopyAction | Qt::MoveAction);
            // Read inside the drag, right after the drop, because the source may empty the
            // pasteboard as soon as the drag ends.
            verdict = DragPasteboard::dragPasteboard().stringForType("KLDockInfo");
            return operation;
        };
    }
    // A drag of an archived tab or item from source, as a dock's drag declares it, onto target.
    void dragObject(QWidget* source, const ArchiveObjectPtr& object, const QString& fromTab, QWidget* target,
                    const QPoint& at)
    {
        // The types are declared before their data is set, and the drop is scripted before
        // runDrag, which carries it out. The verdict starts as "Delete", so any other value
        // afterwards was written during the drag.
        DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
        pasteboard.declareTypes({"KLDockPboardType", "KLDockInfo", "KLDockTab"}, source);
        pasteboard.setData(ArchiveWriter::archive(object).value(), "KLDockPboardType");
        pasteboard.setString("Delete", "KLDockInfo");
        pasteboard.setString(fromTab, "KLDockTab");
        dropNextDragOn(target, at);
        pasteboard.runDrag(source, QPixmap(8, 8), {}, 15);
    }

    // Reads the row as shown, "+" and "info" included. dataLabels reads the dock's data, where
    // those two do not occur, so tests compare both to see that they agree.
    static QStringList tabLabels(KavelDocument* document)
    {
        QStringList labels;
        for (TabViewItem* item : tabViewOf(document)->tabViewItems())
            labels << item->label();
        return labels;
    }
    static QStringList dataLabels(KavelDocument* document)
    {
        QStringList labels;
        for (const KavelViewDataPtr& tab : document->getWindowData()->getTabData())
            labels << tab->getLabel();
        return labels;
    }
    // The orders come in list order, so 0, 1, 2 means that each tab's stored order matches its
    // place.
    static QList<int> dataOrders(KavelDocument* document)
    {
        QList<int> orders;
        for (const KavelViewDataPtr& tab : document->getWindowData()->getTabData())
            orders << tab->getOrder();
        return orders;
    }

    // Gives the first tab with the label, so tests that look tabs up this way need distinct
    // labels. Null when there is none.
    static TabViewItem* tabItem(KavelDocument* document, const QString& label)
    {
        for (TabViewItem* item : tabViewOf(document)->tabViewItems()) {
            if (item->label() == label)
                return item;
        }
        return nullptr;
    }
    static ViewController* viewOf(KavelDocument* document, const QString& label)
    {
        TabViewItem* item = tabItem(document, label);
        // The identifier of a dock tab is its controller, which can be had even while the item's
        // view is still null.
        return item ? qobject_cast<ViewController*>(item->identifier()) : nullptr;
    }
    static ButtonMatrix* matrixOf(KavelDocument* document, const QString& label)
    {
        TabViewItem* item = tabItem(document, label);
        // Null also for a tab that has not been shown yet, since its view is made on first
        // showing. Tests use this to tell whether a tab was built.
        return item && item->view() ? item->view()->findChild<ButtonMatrix*>() : nullptr;
    }
    static QStringList buttonTitles(ButtonMatrix* matrix)
    {
        QStringList titles;
        for (ButtonCell* cell : matrix->cells()) {
            if (!cell->isTransparent())
                titles << cell->title();
        }
        return titles;
    }
    // The centre of the launcher button with this title.
    static QPoint cellCenter(ButtonMatrix* matrix, const QString& title)
    {
        for (ButtonCell* cell : matrix->cells()) {
            if (!cell->isTransparent() && cell->title() == title) {
                int row = 0;
                int column = 0;
                // The title gives the cell but not its place, so the matrix is asked for row and
                // column to get the frame.
                matrix->getRowColumn(cell, &row, &column);
                return matrix->cellFrame(row, column).center();
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        // After the recorded failure the caller gets (0, 0), and the test goes on with that point.
        return {};
    }
    // A point on the first free cell.
    static QPoint freeCell(ButtonMatrix* matrix)
    {
        const QList<ButtonCell*> cells = matrix->cells();
        for (int i = 0; i < cells.size(); ++i) {
            // The cells run row by row, so a list index splits into row and column: with 4
            // columns, index 6 is row 1, column 2.
            if (cells[i]->isTransparent())
                return matrix->cellFrame(i / matrix->numberOfColumns(), i % matrix->numberOfColumns()).center();
        }
        ADD_FAILURE() << "no free cell";
        return {};
    }
    // Presses on a button and moves the pointer 10 points with the keys held: the drag starts
    // and the scripted session decides where it ends.
    static void dragButton(ButtonMatrix* matrix, const QString& title, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPoint start = cellCenter(matrix, title);
        // The events are built by hand because QTest::mouseMove takes no modifier keys. As in a
        // real move, the second names no changed button but has the left one held. No release
        // follows.
        QMouseEvent press(QEvent::MouseButtonPress, start, matrix->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(matrix, &press);
        const QPoint to = start + QPoint(10, 0);
        QMouseEvent move(QEvent::MouseMove, to, matrix->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(matrix, &move);
    }
    static QStringList itemLabels(const KavelViewDataPtr& tab)
    {
        QStringList labels;
        for (const KavelItemDataPtr& item : tab->getItemData())
            labels << item->getLabel();
        return labels;
    }

    // The text of the alert sheet up on the window, empty when none.
    static QString sheetMessage(KavelDocument* document)
    {
        // Empty also when the sheet is not a message box, so an empty text alone does not prove
        // that no sheet is up.
        auto* box = qobject_cast<QMessageBox*>(Sheet::attachedSheet(windowOf(document)));
        return box ? box->informativeText() : QString();
    }
    static void answerSheet(KavelDocument* document, const QString& button)
    {
        QDialog* sheet = Sheet::attachedSheet(windowOf(document));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(Sheet::answerAlert(sheet, button)) << button.toStdString();
    }

    static KavelViewDataPtr tabData(const QString& label, const QString& type = QStringLiteral("Flinger"))
    {
        KavelViewDataPtr tab = KavelViewData::create();
        tab->setLabel(label);
        tab->setType(type);
        return tab;
    }
    static KavelItemDataPtr fileItem(const QString& path, const QString& type = QStringLiteral("File"))
    {
        KavelItemDataPtr item = KavelItemData::create();
        item->setRawLink(path);
        // completeBaseName drops the last ending only: "notes.txt" gives "notes", "a.tar.gz" would
        // give "a.tar". The path is just stored here, so the file need not exist.
        item->setLabel(QFileInfo(path).completeBaseName());
        item->setType(type);
        return item;
    }

    QString makeFile(const QString& name, const QByteArray& content = "text")
    {
        const QString path = home + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The file is closed when it leaves scope here, so its content is on disk before the
        // caller gets the path. A second call with the same name replaces the content.
        return path;
    }

    QString home;
    FakeWorkspace* workspace = nullptr;
    FakeSheetOpenPanel* locatePanel = nullptr;
    SoundRecorder sounds;
    PanelsInstaller panels;
    ScriptedDragInstaller drags;
    // What the last scripted drop left as its verdict.
    QString verdict;
    std::unique_ptr<FakeDocumentHost> host;
    // Declared after host, so destroyed before it: each document was constructed on *host and must
    // not outlive it.
    std::vector<std::unique_ptr<KavelDocument>> documents;
};
