/*
 * Opens real docks in each skin and checks, from the live widgets, what a person can see and
 * reach. For most tests skinDock() builds a document with six tabs and twenty files in the first,
 * shows it and returns a raw pointer that the fixture's documents list owns until close() empties
 * that list. The tests loop over skins, act on the dock by mouse, keys or controller calls, call
 * flush(), and then compare frames after mapping them into one coordinate system. The last test
 * saves pictures instead of measuring, and runs only on request.
 */
#include "SkinTestSupport.h"

#include "ColorPanel.h"
#include "KLButtonManager.h"
#include "KavelController.h"
#include "KavelMenuBar.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

namespace {

// These names serve as the skin type given to the data, as file names and in comparisons with
// literals further down, so the spelling must match in all of them. A skin left out here is
// skipped by each test that loops over this list.
const QStringList kAllSkins = {"KLStandard", "Quillon", "KLMiniDock", "KLDrawer", "Nocturne",
                               "Saffra",     "Carmine", "Azurel",     "Ferrule"};
// A subset of the list above. A skin named here must have a MetalWindowBox child and a finishSlide
// method on its controller, because the screenshot test drags the one and invokes the other to
// dock it.
const QStringList kMetalSkins = {"Nocturne", "Saffra", "Carmine", "Azurel", "Ferrule"};

// What a person meets in each of the nine skins: the menus, the add-tab sheet, the sheets and
// panels where they can be seen whole.
class SkinReachTest : public SkinFixture
{
public:
    // With buttons left empty the data keeps its own button size; otherwise the name is set on
    // each tab and on the skin data as well, so the two agree.
    KavelDocument* skinDock(const QString& skin, const QString& buttons = {})
    {
        QList<KavelViewDataPtr> tabs;
        for (const char* label : {"Apps", "Documents", "Mail", "Web", "Music", "Projects"}) {
            tabs << tabData(label);
            if (!buttons.isEmpty())
                tabs.last()->setButtonSizeName(buttons);
        }
        // Only the first tab, Apps, gets items, "Budget report 0.txt" to "Budget report 19.txt".
        // The scroll bar test relies on this contrast: Apps is long, Mail is empty.
        for (int i = 0; i < 20; ++i)
            tabs.first()->getItemData().append(fileItem(makeFile(QStringLiteral("Budget report %1.txt").arg(i))));
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        if (!buttons.isEmpty())
            data->setButtonSizeName(buttons);
        // The data is complete before the document receives it, and the controllers are made only
        // after that. Setting the type or the tabs later would leave the windows to be built from
        // a partial description.
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        // The move leaves the local pointer null, so from here on the document is reached through
        // documents.back().
        documents.push_back(std::move(document));
        flush();
        // Not every skin's controller has this method. indexOfMethod() returns -1 when it is
        // absent, and the call is then skipped. The lookup needs the full signature with its
        // brackets, while invokeMethod() takes the bare name.
        if (controllerOf(documents.back().get())->metaObject()->indexOfMethod("finishSlide()") >= 0)
            QMetaObject::invokeMethod(controllerOf(documents.back().get()), "finishSlide");
        return documents.back().get();
    }
    // The argument is ignored: all documents of the fixture are destroyed, and any pointer
    // skinDock() gave out is dangling afterwards. That suits these tests, which hold one dock at a
    // time.
    void close(KavelDocument*)
    {
        documents.clear();
        flush();
    }
    // The available geometry leaves out space the desktop reserves, such as task bars, so a window
    // under one of those does not count as being on the screen.
    static QRect screenArea(QWidget* window)
    {
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        return screen->availableGeometry();
    }
    // Opens the add-tab sheet as a person does: the "+" button, or the "+" tab.
    static void clickAdd(KavelDocument* dock)
    {
        // The early return matters: a skin with the button gets one click there and none on a "+"
        // tab, so a single sheet is asked for.
        if (auto* add = windowOf(dock)->findChild<QToolButton*>("AddTabButton")) {
            QTest::mouseClick(add, Qt::LeftButton);
            return;
        }
        clickTab(dock, "+");
    }
};

TEST_F(SkinReachTest, PanelsWithoutATitleBarOfferTheMenusThroughAButtonAndTheStandardSkinKeepsItsBar)
{
    KavelController application(host->getSkinManager());
    const QStringList titles = {"KavelDock", "File", "Edit", "View", "Window", "Help"};
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        // The drawer skins save a new dock at once: its file goes where the keys will save it.
        const QString path = home + "/" + skin + ".kldock";
        // Each skin has its own path, such as Nocturne.kldock, so a file saved for one skin cannot
        // satisfy the existence check of the next.
        panels.fake->savePath = path;
        KavelDocument* dock = skinDock(skin);
        // The document must have an unsaved change before the key is pressed. Where a dock was
        // already saved on creation the file exists anyway, and only the cleared edited state
        // shows that the key did its work.
        dock->updateChangeCount(DocumentBase::ChangeDone);
        QWidget* window = windowOf(dock);
        QMenuBar* bar = KavelMenuBar::install(application, window, dock);
        ASSERT_NE(bar, nullptr);
        flush();
        auto* button = window->findChild<QToolButton*>("MenuButton");
        const bool inPanel = skin == "KLStandard" || skin == "Quillon";
        if (inPanel) {
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(button, nullptr);
        } else {
            // Nothing of the bar over the panel, its strip or its edge tabs.
            EXPECT_FALSE(bar->isVisible());
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            // It and the panel's other controls lie wholly inside the panel.
            for (QToolButton* control : window->findChildren<QToolButton*>())
                if (control->isVisible() && !control->objectName().isEmpty())
                    EXPECT_TRUE(window->rect().contains(QRect(control->mapTo(window, QPoint()), control->size())))
                        << control->objectName().toStdString();
            QStringList shown;
            for (QAction* action : button->menu()->actions())
                shown << action->text();
            // Comparing whole lists checks the order too: a missing, extra or moved menu fails.
            EXPECT_EQ(shown, titles);
        }
        // The keys of the menus work in every window: Save through the keyboard.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The key is sent to the native window handle, not to a chosen widget, so the shortcut has
        // to be found from the window itself. That depends on the window being active, hence the
        // assertion before it.
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(dock->isDocumentEdited());
        close(dock);
    }
}

TEST_F(SkinReachTest, TheAddTabSheetProposesANameThatTypingReplaces)
{
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        clickAdd(dock);
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        auto* field = control<QLineEdit>(sheet, "TabLabelField");
        ASSERT_NE(field, nullptr);
        // Two empty strings would also be equal, so the next check is needed to prove that a name
        // was really proposed and selected.
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_FALSE(field->text().isEmpty());
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        EXPECT_EQ(QApplication::focusWidget(), field);
        // The keys go to whatever holds the focus. The field ends up as exactly "Letters" only if
        // the whole proposal was selected; with a bare cursor the letters would be added to it.
        QTest::keyClicks(QApplication::focusWidget(), "Letters");
        EXPECT_EQ(field->text(), "Letters");
        press(sheet, "Cancel");
        close(dock);
    }
}

// The sheets of the docks with room for them hang inside their windows; every sheet and the
// colour panel stay whole on the screen, the panel beside the sheet rather than over it.
TEST_F(SkinReachTest, SheetsFitTheirWindowsAndPanelsStayOnTheScreen)
{
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        QWidget* window = windowOf(dock);
        SkinController* controller = skinOf(dock);
        const KavelViewDataPtr tab = dock->getWindowData()->getTabData().first();
        // Moved to the screen's left edge, the panel has room beside it on the right.
        if (!kMetalSkins.contains(skin) && skin != "KLMiniDock" && skin != "KLDrawer")
            ScreenGeometry::setFrameOrigin(window, {0, ScreenGeometry::frame(window).y()});
        // The lambdas capture this round's controller and tab by reference, so they must not be
        // kept beyond it. The item opener needs at least one item in the first tab.
        const struct Opener
        {
            const char* sheet;
            std::function<void()> open;
        } openers[] = {
            {"skin", [&] { controller->openSkinDataPref(nullptr); }},
            {"tab", [&] { controller->openTabDataPref(tab); }},
            {"item", [&] { controller->openItemDataPref(tab->getItemData().first()); }},
        };
        // The strip and the column are narrower than any sheet: theirs come down centred on them.
        const bool roomy = skin != "KLMiniDock" && skin != "KLDrawer";
        for (const Opener& opener : openers) {
            SCOPED_TRACE(opener.sheet);
            opener.open();
            flush();
            QDialog* sheet = sheetOf(dock);
            ASSERT_NE(sheet, nullptr);
            if (roomy)
                EXPECT_LE(sheet->frameGeometry().width(), window->frameGeometry().width())
                    << "sheet " << sheet->frameGeometry().width() << ", window " << window->frameGeometry().width();
            EXPECT_TRUE(screenArea(window).contains(sheet->frameGeometry()));
            if (QString(opener.sheet) == "tab") {
                press(sheet, "ColorButton");
                ASSERT_TRUE(ColorPanel::shared().isVisible());
                QWidget* panel = ColorPanel::shared().dialog();
                const QRect area = screenArea(window);
                EXPECT_TRUE(area.contains(panel->frameGeometry()));
                // Beside the sheet's window where the screen has room on either side of it.
                const QRect host = window->frameGeometry().united(sheet->frameGeometry());
                // Takes the wider of the two free strips. With an area from 0 to 1599 and a host
                // from 0 to 499, the right has 1599 - 499 = 1100 and the left 0, so room is 1100
                // and a panel 500 wide (508 with the gap) must not overlap. With less room,
                // overlap is accepted. The name host here hides the fixture's member.
                const int room = std::max(area.right() - host.right(), host.left() - area.left());
                if (room >= panel->frameGeometry().width() + 8)
                    EXPECT_FALSE(panel->frameGeometry().intersects(sheet->frameGeometry()));
            }
            press(sheet, "Cancel");
            flush();
            // The sheet must be gone before the next opener runs, or sheetOf() could return the
            // old one and the wrong sheet would be measured.
            EXPECT_EQ(sheetOf(dock), nullptr);
        }
        close(dock);
    }
}

// Whatever the template, the buttons of a tab of the standard and Quillon windows lie wholly
// inside what the tab shows across.
TEST_F(SkinReachTest, EveryTemplatesButtonsLieInsideTheVisibleArea)
{
    for (const QString& skin : {QStringLiteral("KLStandard"), QStringLiteral("Quillon")}) {
        KavelDocument* dock = skinDock(skin);
        // This first dock exists only to ask for the template names. The list is held by value, so
        // it outlives the dock closed just below.
        const QStringList templates = skinOf(dock)->getButtonManager()->availableTemplatesForSkin(skin);
        EXPECT_GE(templates.size(), 4);
        close(dock);
        for (const QString& name : templates) {
            SCOPED_TRACE((skin + " " + name).toStdString());
            dock = skinDock(skin, name);
            clickTab(dock, "Apps");
            flush();
            ButtonMatrix* matrix = matrixOf(dock, "Apps");
            ASSERT_NE(matrix, nullptr);
            // The climb expects the matrix inside a content widget, that inside the viewport, and
            // that inside the scroll area. If the nesting changes, the cast gives null and the
            // assertion stops the test.
            auto* scroller = qobject_cast<QAbstractScrollArea*>(matrix->parentWidget()->parentWidget()->parentWidget());
            ASSERT_NE(scroller, nullptr);
            // A visible scroll bar has already taken its width from the viewport, so nothing more
            // is subtracted. A hidden one is allowed for: a viewport of 300 and a bar hint of 15
            // leave 285, and a button may reach pixel 284 at most.
            QWidget* viewport = scroller->viewport();
            // Room for the scroll bar is kept whether or not it shows.
            const int visible = viewport->width() - (scroller->verticalScrollBar()->isVisible()
                                                         ? 0 : scroller->verticalScrollBar()->sizeHint().width());
            int shown = 0;
            for (int column = 0; column < matrix->numberOfColumns(); ++column) {
                const QRect cell = matrix->cellFrame(0, column);
                // Transparent cells show no button and are not measured. Counting the others keeps
                // the test from passing when the whole first row is transparent.
                if (matrix->cellAt(0, column)->isTransparent())
                    continue;
                ++shown;
                const QRect inViewport(matrix->mapTo(viewport, cell.topLeft()), cell.size());
                EXPECT_LE(inViewport.right(), visible - 1) << "column " << column;
                // Being inside the viewport is not enough, since a matrix narrower than its cells
                // would clip a button there too. QRect::right() is the last pixel inside, hence
                // the - 1.
                EXPECT_LE(cell.right(), matrix->width() - 1) << "column " << column << " cut by the matrix";
            }
            EXPECT_GE(shown, 1);
            close(dock);
        }
    }
}

// A tab's scroll bar shows only when its buttons go past what the window shows.
TEST_F(SkinReachTest, AScrollBarOnlyWhenThereIsSomethingToScroll)
{
    for (const QString& skin : {QStringLiteral("KLStandard"), QStringLiteral("KLMiniDock"), QStringLiteral("KLDrawer")}) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        const bool drawer = skin != "KLStandard";
        for (const auto& [label, scrolls] : {std::pair{QStringLiteral("Mail"), false}, std::pair{QStringLiteral("Apps"), true}}) {
            SCOPED_TRACE(label.toStdString());
            // The same toggleTab call is made again at the end of the round to put the tab away,
            // so the next label starts from the same state.
            if (drawer)
                QMetaObject::invokeMethod(controllerOf(dock), "toggleTab", Q_ARG(QString, label));
            else
                clickTab(dock, label);
            flush();
            ButtonMatrix* matrix = matrixOf(dock, label);
            ASSERT_NE(matrix, nullptr);
            auto* scroller = qobject_cast<QAbstractScrollArea*>(matrix->parentWidget()->parentWidget()->parentWidget());
            ASSERT_NE(scroller, nullptr);
            // Maps the matrix's bottom edge into the viewport. A bottom at 700 in a viewport 500
            // high calls for a bar; one at exactly 500 does not.
            const bool beyond = matrix->mapTo(scroller->viewport(), QPoint(0, matrix->height())).y() > scroller->viewport()->height();
            EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), beyond);
            // Mail must show no bar at all. For Apps only agreement between bar and geometry is
            // required, so a window tall enough for twenty items still passes.
            if (!scrolls)
                EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
            if (drawer)
                QMetaObject::invokeMethod(controllerOf(dock), "toggleTab", Q_ARG(QString, label));
        }
        close(dock);
    }
}

// A new dock's empty tab has nothing to scroll: the window fits the rows it counted.
TEST_F(SkinReachTest, ANewDocksEmptyTabShowsNoScrollBar)
{
    for (const QString& skin : {QStringLiteral("KLStandard"), QStringLiteral("Quillon")}) {
        SCOPED_TRACE(skin.toStdString());
        // Built by hand because skinDock() always adds six tabs and twenty items, and this case
        // needs a single tab with none.
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData({tabData("Apps")});
        data->setType(skin);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        KavelDocument* dock = documents.back().get();
        flush();
        // Layout can still change while the window comes up, so the test waits for exposure and
        // flushes again before it looks at the bar.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windowOf(dock)));
        flush();
        ButtonMatrix* matrix = matrixOf(dock, "Apps");
        ASSERT_NE(matrix, nullptr);
        auto* scroller = qobject_cast<QAbstractScrollArea*>(matrix->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(scroller, nullptr);
        EXPECT_FALSE(scroller->verticalScrollBar()->isVisible())
            << "matrix " << matrix->height() << " in a viewport of " << scroller->viewport()->height();
        close(dock);
    }
}

// With SKIN_SHOTS naming a folder (and a real display), pictures of every skin with six tabs and
// twenty items, floating and docked, plain and with each of its sheets up, for a person to look at.
TEST_F(SkinReachTest, ScreenshotsOfEverySkinWhenAskedFor)
{
    const QString shots = qEnvironmentVariable("SKIN_SHOTS");
    if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "SKIN_SHOTS names no folder or there is no display";
    QDir().mkpath(shots);
    KavelController application(host->getSkinManager());
    // Twelve rounds of 40 ms give events and animations about half a second to settle before each
    // picture. The whole primary screen is grabbed, so other windows on it appear too.
    auto shoot = [&](const QString& name) {
        for (int i = 0; i < 12; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(40);
        }
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(shots + "/" + name + ".png")) << name.toStdString();
    };
    // Each place a skin's dock can be in: floating, and docked at an edge where the skin docks.
    struct Place
    {
        const char* name;
        std::function<void(KavelDocument*)> put;
    };
    // Docks a panel by dragging its box near the top. For a window at x 800 the move is -800 + 20
    // = -780, which brings it to about 20 from the left edge; finishSlide is then invoked so the
    // picture does not catch it part way.
    const auto metalToLeft = [](KavelDocument* dock) {
        QWidget* box = windowOf(dock)->findChild<QWidget*>("MetalWindowBox");
        const QPoint start(box->width() / 2, 12);
        const int by = -windowOf(dock)->x() + 20;
        QTest::mousePress(box, Qt::LeftButton, {}, start);
        QTest::mouseMove(box, start + QPoint(by, 0));
        QTest::mouseRelease(box, Qt::LeftButton, {}, start + QPoint(by, 0));
        QMetaObject::invokeMethod(controllerOf(dock), "finishSlide");
    };
    for (const QString& skin : kAllSkins) {
        QList<Place> places = {{"floating", [](KavelDocument*) {}}};
        if (kMetalSkins.contains(skin))
            places.append({"docked", metalToLeft});
        // The list is replaced here, not extended, so these two skins have no floating picture.
        // Metal skins get both places, and the remaining two only the floating one.
        if (skin == "KLDrawer" || skin == "KLMiniDock")
            places = {{"docked", [](KavelDocument*) {}}};
        // That makes 2 + 10 + 2 = 14 docks. Each gives one plain picture, four for the sheets and
        // one with the colour panel, so a full run saves up to 84 files.
        for (const Place& place : places) {
            const QString name = skin + "-" + place.name;
            KavelDocument* dock = skinDock(skin);
            KavelMenuBar::install(application, windowOf(dock), dock);
            place.put(dock);
            windowOf(dock)->raise();
            windowOf(dock)->activateWindow();
            if (skin == "KLDrawer" || skin == "KLMiniDock")
                QMetaObject::invokeMethod(controllerOf(dock), "toggleTab", Q_ARG(QString, "Apps"));
            shoot(name);
            SkinController* controller = skinOf(dock);
            const KavelViewDataPtr tab = dock->getWindowData()->getTabData().first();
            const struct
            {
                const char* sheet;
                std::function<void()> open;
            } sheets[] = {
                {"skin", [&] { controller->openSkinDataPref(nullptr); }},
                {"tab", [&] { controller->openTabDataPref(tab); }},
                {"item", [&] { controller->openItemDataPref(tab->getItemData().first()); }},
                {"addtab", [&] { clickAdd(dock); }},
            };
            for (const auto& sheet : sheets) {
                sheet.open();
                flush();
                shoot(name + "-" + sheet.sheet);
                // The picture is taken before this check, so a sheet that fails to appear shows up
                // only in the image and does not fail the test.
                if (QDialog* up = sheetOf(dock)) {
                    if (QString(sheet.sheet) == "tab") {
                        press(up, "ColorButton");
                        shoot(name + "-tab-colour");
                    }
                    press(up, "Cancel");
                }
                flush();
            }
            close(dock);
        }
    }
}

} // namespace
