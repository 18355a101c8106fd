/*
 * Checks the skins that show their tabs as a strip or column of buttons with a sliding drawer, and
 * how a dock moves between these, Quillon and KLStandard. Tests build a dock with newSkinDock,
 * drive its controller by method name, mouse or scripted drag, and read the outcome from the
 * buttons, the drawer, the window frame and the stored skin preferences. The fixture's documents
 * list owns the docks, so pointers to a dock, its controller or its widgets last until that list
 * is cleared. Drawers and sheets finish part of their work in the event loop, hence the flush()
 * calls between an action and its checks.
 */
#include "SkinTestSupport.h"

#include "ArchiveWriter.h"
#include "ColorPanel.h"
#include "ColorWell.h"
#include "Drawer.h"
#include "FilePanel.h"
#include "FontPanel.h"
#include "KLDrawerViews.h"
#include "KLDrawerWindowController.h"
#include "KLMiniDockWindowController.h"
#include "KavelInfoButtonView.h"
#include "KavelTabButtonMatrix.h"
#include "PatternColor.h"
#include "QuillonWindowController.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

namespace {


// The skins' classes live in their bundles: the tests read them through inline accessors and
// reach their code through virtual calls and the meta-object.
class SkinDrawersTest : public SkinFixture
{
public:
    // Builds and shows a dock with the given skin, tabs and preferences. The data has to be
    // complete before makeWindowControllers, since the type in it decides which controller is
    // made. The returned pointer does not own the document.
    KavelDocument* newSkinDock(const QString& skin, const QList<KavelViewDataPtr>& tabs = {},
                               const QVariantMap& prefs = {})
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        // With no preferences given, none are recorded for the skin, so the dock starts on the
        // skin's own defaults. The tests for new docks depend on this.
        if (!prefs.isEmpty())
            data->addSkinPrefsData(skin, prefs);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        flush();
        return documents.back().get();
    }

    // The meta-object gives the exact class name, so a derived class would fail the comparison.
    // The cast itself is unchecked: Controller and className have to name the same class.
    template <typename Controller>
    static Controller* skinController(KavelDocument* dock, const char* className)
    {
        QObject* controller = controllerOf(dock);
        EXPECT_STREQ(controller->metaObject()->className(), className);
        return static_cast<Controller*>(controller);
    }
    static KLMiniDockWindowController* miniOf(KavelDocument* dock)
    {
        return skinController<KLMiniDockWindowController>(dock, "KLMiniDockWindowController");
    }
    static KLDrawerWindowController* columnOf(KavelDocument* dock)
    {
        return skinController<KLDrawerWindowController>(dock, "KLDrawerWindowController");
    }
    // Runs a method without arguments by its name, which works for slots and invokable methods.
    // invokeMethod returns false when the name is unknown, and the assertion then prints it. A
    // failed assertion leaves this helper but not the calling test.
    static void call(QObject* object, const char* method)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(object, method)) << method;
    }
    // Stands for a press on the tab's button: it opens the drawer on that tab, or closes the
    // drawer when that tab is already showing.
    static void toggle(QObject* controller, const QString& label)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(controller, "toggleTab", Q_ARG(QString, label)));
    }
    static void setPreference(QObject* controller, const QString& key, const QString& value)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(controller, "setPreference", Q_ARG(QString, key), Q_ARG(QVariant, value)));
    }
    // Missing preferences come back as an empty map, so a lookup in the result yields an invalid
    // value instead of failing.
    static QVariantMap prefsOf(KavelDocument* dock, const QString& skin)
    {
        return dock->getWindowData()->getSkinPrefsData(skin).value_or(QVariantMap());
    }
    static QRectF frameOf(KavelDocument* dock) { return ScreenGeometry::frame(windowOf(dock)); }
    static double screenWidth() { return ScreenGeometry::mainScreenFrame().width(); }
    // Reads the titles in cell order and skips transparent cells, so the result lists just the
    // buttons that stand for tabs.
    static QStringList buttonLabels(KLDrawerSkinController* controller)
    {
        QStringList titles;
        for (ButtonCell* cell : controller->buttonMatrix()->cells())
            if (!cell->isTransparent())
                titles << cell->title();
        return titles;
    }
    static QStringList highlightedLabels(KLDrawerSkinController* controller)
    {
        QStringList titles;
        for (ButtonCell* cell : controller->buttonMatrix()->cells())
            if (!cell->isTransparent() && cell->isHighlighted())
                titles << cell->title();
        return titles;
    }
    // Serves both layouts: a strip has one row, so the index is a column, and a column of buttons
    // uses it as a row. Index 2 is cell (0, 2) in a strip of three and (2, 0) in a column of
    // three. A single button is treated as a column, which gives (0, 0) either way.
    static QPoint buttonCentre(KLDrawerSkinController* controller, int index)
    {
        ButtonMatrix* matrix = controller->buttonMatrix();
        const bool row = matrix->numberOfRows() == 1 && matrix->numberOfColumns() > 1;
        return matrix->cellFrame(row ? 0 : index, row ? index : 0).center();
    }
    // A closed drawer still has a selected tab, so the label counts only while the drawer is open.
    // An empty string means that nothing is showing.
    static QString shownTab(KLDrawerSkinController* controller)
    {
        TabViewItem* item = controller->tabView()->selectedTabViewItem();
        return controller->drawer()->isOpen() && item ? item->label() : QString();
    }

    // Presses on a tab button and moves six points with the button held: a tab drag.
    void dragButton(KLDrawerSkinController* controller, int index, QWidget* target, const QPoint& at)
    {
        ButtonMatrix* matrix = controller->buttonMatrix();
        // The drop target has to be set before the mouse moves, because the drag starts and ends
        // inside the move event.
        dropNextDragOn(target, at);
        const QPoint start = buttonCentre(controller, index);
        QTest::mousePress(matrix, Qt::LeftButton, {}, start);
        QTest::mouseMove(matrix, start + QPoint(0, 6));
        QTest::mouseRelease(matrix, Qt::LeftButton, {}, start + QPoint(0, 6));
    }

    // Picks an entry by its exact text. findText returns -1 for an unknown entry, which the
    // assertion catches before the index is used.
    static void choose(QComboBox* popup, const QString& text)
    {
        ASSERT_NE(popup, nullptr);
        const int index = popup->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        popup->setCurrentIndex(index);
    }
    // Writes an 8 by 8 picture of a single colour, in the format its file suffix names. The folder
    // is the one where the skin sheet's file panel is expected to start.
    QString makePicture(const QString& name, const QColor& color)
    {
        const QString folder = home + "/Library/KavelDock/Backgrounds";
        QDir().mkpath(folder);
        QImage image(QSize(8, 8), QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(folder + "/" + name));
        return folder + "/" + name;
    }
    // Clearing the list destroys every open document, including the one passed in. Callers must go
    // on with the returned pointer and fetch the controller again.
    KavelDocument* saveAndReopen(KavelDocument* dock)
    {
        const QString path = home + "/Drawers.kldock";
        EXPECT_TRUE(dock->saveToFile(path, KavelDocument::kDocumentType));
        documents.clear();
        flush();
        auto reopened = std::make_unique<KavelDocument>(*host);
        EXPECT_TRUE(reopened->readFromFile(path));
        reopened->makeWindowControllers();
        reopened->showWindows();
        KavelDocument* again = reopened.get();
        documents.push_back(std::move(reopened));
        flush();
        return again;
    }

    // Replaces the file panel for the whole test. The answer set on its fake stays in force, so a
    // later press of the pattern button gets the same picture without setting it again.
    FakeFilePanelInstaller files;
};

TEST_F(SkinDrawersTest, ANewMiniDockIsAnOpenStripAtTheRightEdgeWithFourTabs)
{
    KavelDocument* dock = newSkinDock("KLMiniDock");
    KLMiniDockWindowController* mini = miniOf(dock);
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Docs", "Project 1", "Project 2"}));
    EXPECT_EQ(buttonLabels(mini), QStringList({"Apps", "Docs", "Project 1", "Project 2"}));
    // No preferences were passed to newSkinDock, so these values are the defaults that the skin
    // has written into the dock's data.
    const QVariantMap prefs = prefsOf(dock, "KLMiniDock");
    EXPECT_EQ(prefs.value("location"), "Right");
    EXPECT_EQ(prefs.value("drawerDirection"), "Down");
    EXPECT_EQ(prefs.value("openStatus"), "Open");
    EXPECT_EQ(prefs.value("stayOpen"), "NO");
    EXPECT_EQ(frameOf(dock).height(), 30);
    // The strip's right end meets the screen's right edge, so its x is the screen width less its
    // own width.
    EXPECT_EQ(frameOf(dock).x(), screenWidth() - frameOf(dock).width());
    EXPECT_TRUE(mini->isOpen());
    EXPECT_TRUE(dock->isDocumentEdited());

    // A tab button opens its tab below the strip; the same button closes it again.
    toggle(mini, "Docs");
    flush();
    ASSERT_TRUE(mini->drawer()->isOpen());
    EXPECT_EQ(mini->drawer()->edge(), Drawer::Edge::Bottom);
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Docs");
    EXPECT_EQ(mini->drawer()->contentSize().height(), 88); // one row for a tab without items
    toggle(mini, "Docs");
    flush();
    EXPECT_FALSE(mini->drawer()->isOpen());
}

TEST_F(SkinDrawersTest, ADrawersViewIsLaidOutForTheOpenDrawer)
{
    KavelViewDataPtr tab = tabData("A");
    for (int i = 0; i < 6; ++i)
        tab->getItemData().append(fileItem(makeFile(QStringLiteral("f%1.txt").arg(i))));
    for (const char* skin : {"KLMiniDock", "KLDrawer"}) {
        SCOPED_TRACE(skin);
        // Each dock gets its own copy of the tab, so that the second skin does not start from data
        // the first dock has already used.
        KavelDocument* dock = newSkinDock(skin, {tab->copy()});
        QObject* controller = controllerOf(dock);
        toggle(controller, "A");
        flush();
        ButtonMatrix* matrix = matrixOf(dock, "A");
        ASSERT_TRUE(matrix);
        EXPECT_EQ(buttonTitles(matrix).size(), 6);
        // Built for the drawer's size, not for the closed drawer it was first selected in.
        EXPECT_GT(matrix->numberOfColumns(), 1);
    }
}

TEST_F(SkinDrawersTest, TheStripSlidesShutToItsHandleAndOpensAgain)
{
    const struct Case {
        const char* location;
    } cases[] = {{"Right"}, {"Left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")},
                                          {{"location", c.location}, {"drawerDirection", "Up"}, {"openStatus", "Open"},
                                           {"stayOpen", "NO"}, {"windowWidth", 400.0}});
        KLMiniDockWindowController* mini = miniOf(dock);
        const double W = frameOf(dock).width();
        EXPECT_EQ(W, 400);
        const bool right = QString(c.location) == "Right";
        EXPECT_EQ(frameOf(dock).x(), right ? screenWidth() - W : 0);
        // Clears the flag first, so that the edited state seen below can only come from openClose.
        dock->updateChangeCount(DocumentBase::ChangeCleared);
        call(mini, "openClose");
        // A shut strip leaves 30 points on the screen. At the right edge its x is the screen width
        // less 30. At the left edge a strip 400 wide goes to 30 - 400 = -370, which leaves its
        // right end in view.
        EXPECT_EQ(frameOf(dock).x(), right ? screenWidth() - 30 : 30 - W);
        EXPECT_FALSE(mini->isOpen());
        EXPECT_EQ(prefsOf(dock, "KLMiniDock").value("openStatus"), "Closed");
        EXPECT_TRUE(dock->isDocumentEdited());
        call(mini, "openClose");
        EXPECT_EQ(frameOf(dock).x(), right ? screenWidth() - W : 0);
        EXPECT_EQ(prefsOf(dock, "KLMiniDock").value("openStatus"), "Open");
    }
}

TEST_F(SkinDrawersTest, StoredWidthsUpTo154CountAsMissingAndAShutStripStaysShut)
{
    // The limit lies between 154 and 155: a stored 154 or 0 gives the default width of 540, while
    // 155 is used as it is.
    const struct Case {
        double stored;
        double width;
    } cases[] = {{154, 540}, {155, 155}, {0, 540}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")},
                                          {{"location", "Right"}, {"openStatus", "Closed"}, {"windowWidth", c.stored}});
        EXPECT_EQ(frameOf(dock).width(), c.width);
        EXPECT_FALSE(miniOf(dock)->isOpen());
        // A shut strip shows 30 points whatever its width, so x is the same for all three cases.
        EXPECT_EQ(frameOf(dock).x(), screenWidth() - 30);
    }
}

TEST_F(SkinDrawersTest, WhileASheetIsUpTheStripDoesNotSlide)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")});
    KLMiniDockWindowController* mini = miniOf(dock);
    asSkin(mini)->openSkinDataPref(nullptr);
    ASSERT_TRUE(mini->panelOpen());
    // As the sheet has it: the strip grows to hold its sheet.
    const QRectF before = frameOf(dock);
    // openClose marks the dock edited even when an open sheet keeps the strip from moving.
    // Clearing the flag beforehand makes that visible.
    dock->updateChangeCount(DocumentBase::ChangeCleared);
    call(mini, "openClose");
    EXPECT_EQ(frameOf(dock), before);
    EXPECT_TRUE(mini->isOpen());
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(SkinDrawersTest, InTheBackgroundTheStripSlidesShutUnlessSetToStayOpen)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")});
    KLMiniDockWindowController* mini = miniOf(dock);
    // Losing the focus starts a timer and does not shut the strip at once. The test calls
    // autoclose itself instead of waiting for the timer, and the timer must be stopped afterwards.
    call(mini, "notActive");
    EXPECT_TRUE(mini->autocloseTimerActive());
    call(mini, "autoclose");
    EXPECT_FALSE(mini->isOpen());
    EXPECT_FALSE(mini->autocloseTimerActive());

    KavelDocument* staying = newSkinDock("KLMiniDock", {tabData("A")},
                                         {{"location", "Right"}, {"openStatus", "Open"}, {"stayOpen", "YES"}});
    // With stayOpen set to YES the timer is not even started, so nothing is left pending that
    // could shut the strip later.
    call(miniOf(staying), "notActive");
    EXPECT_FALSE(miniOf(staying)->autocloseTimerActive());
    EXPECT_TRUE(miniOf(staying)->isOpen());
}

TEST_F(SkinDrawersTest, TheHandleResizesTheStripInStepsOf91)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")},
                                      {{"location", "Right"}, {"openStatus", "Open"}, {"windowWidth", 540.0}});
    KLMiniDockWindowController* mini = miniOf(dock);
    QWidget* handle = mini->handle();
    const QRectF before = frameOf(dock);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // The strip sits at the right edge, so dragging its handle to the left widens it. A pull of 95
    // holds one whole step of 91: the width goes from 540 to 631, and the right end stays where it
    // was.
    QTest::mouseMove(handle, start - QPoint(95, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(95, 0));
    flush();
    EXPECT_EQ(frameOf(dock).width(), before.width() + 91);
    EXPECT_EQ(frameOf(dock).right(), before.right());
    // The new width has to reach the preferences too, or the strip would have its old width when
    // the dock is opened again.
    EXPECT_EQ(prefsOf(dock, "KLMiniDock").value("windowWidth").toDouble(), before.width() + 91);
    EXPECT_TRUE(mini->isOpen()); // a drag is no click
}

// At every width the strip allows, the arrows bring each tab button wholly into view and back.
TEST_F(SkinDrawersTest, TheStripsArrowsBringEveryTabButtonWhollyIntoViewAtEveryWidth)
{
    QList<KavelViewDataPtr> tabs;
    for (const char* label : {"A", "B", "C", "D", "E", "F"})
        tabs << tabData(label);
    const double minimum = 260; // six tabs need no more than the least strip
    // The list holds 260, 261 and 267, then 265, 276, 287 and so on up to 716. Uneven widths
    // matter here, because a button can be cut off at the end of the box when the width is no
    // multiple of a button's.
    QList<double> widths = {minimum, minimum + 1, 267};
    for (double width = minimum + 5; width <= 720; width += 11)
        widths << width;
    for (const char* location : {"Right", "Left"}) {
        for (double width : widths) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(location).arg(width).toStdString());
            // Every round gets fresh copies, since the docks take the tab data they are given and
            // must not share it between widths.
            QList<KavelViewDataPtr> copies;
            for (const KavelViewDataPtr& tab : tabs)
                copies << tab->copy();
            KavelDocument* dock = newSkinDock("KLMiniDock", copies,
                                              {{"location", location}, {"openStatus", "Open"}, {"windowWidth", width}});
            KLMiniDockWindowController* mini = miniOf(dock);
            ButtonMatrix* matrix = mini->buttonMatrix();
            QWidget* box = mini->matrixBox();
            ASSERT_EQ(matrix->numberOfColumns(), 6);
            // The matrix slides inside its box, so a cell's frame is shifted by the matrix
            // position before it is compared with the box. A button that is partly cut off does
            // not count as shown.
            auto shown = [&](int column) {
                const QRect cell = matrix->cellFrame(0, column).translated(matrix->pos());
                return box->rect().contains(cell);
            };
            EXPECT_TRUE(shown(0));
            // The limits end the loops if an arrow never becomes disabled. The counter is not
            // reset between them, so after four clicks to the right there are sixteen left for the
            // way back.
            int clicks = 0;
            while (mini->scrollRtButton()->isEnabled() && clicks < 10) {
                QTest::mouseClick(mini->scrollRtButton(), Qt::LeftButton);
                ++clicks;
            }
            EXPECT_FALSE(mini->scrollRtButton()->isEnabled());
            EXPECT_TRUE(shown(5)) << "last button at " << matrix->x() + matrix->cellFrame(0, 5).x()
                                  << " in a box of " << box->width();
            while (mini->scrollLtButton()->isEnabled() && clicks < 20) {
                QTest::mouseClick(mini->scrollLtButton(), Qt::LeftButton);
                ++clicks;
            }
            // Scrolled fully back, the matrix lies at 0 again, with no remainder left over from
            // the steps to the right.
            EXPECT_EQ(matrix->x(), 0);
            EXPECT_TRUE(shown(0));
            // Closes this round's dock before the next one is built. The controller, matrix and
            // box pointers end with it and are fetched anew.
            documents.clear();
            flush();
        }
    }
}

TEST_F(SkinDrawersTest, ANewDrawerDockIsAColumnAtTheRightEdge)
{
    KavelDocument* dock = newSkinDock("KLDrawer");
    KLDrawerWindowController* column = columnOf(dock);
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));
    EXPECT_EQ(buttonLabels(column), QStringList({"Apps"}));
    EXPECT_EQ(frameOf(dock).x(), screenWidth() - 85);
    EXPECT_EQ(windowOf(dock)->width(), 85);
    // Compares the whole map, so an extra or missing default fails the test as well as a wrong
    // one.
    EXPECT_EQ(prefsOf(dock, "KLDrawer"), QVariantMap({{"location", "Right"}, {"stayOpen", "NO"},
                                                     {"background", QColor(Qt::white)}}));
    EXPECT_TRUE(dock->isDocumentEdited());

    // A window manager's border (the platform's frame) widens the column: it still ends at the edge.
    const double border = frameOf(dock).width() - 85;
    asSkin(column)->resetWindowLocation();
    // resetWindowLocation counts 86 points for the column, one more than the 85 at which a new
    // column opens, and the width of any border comes on top.
    EXPECT_EQ(frameOf(dock).x(), screenWidth() - 86 - border);
}

TEST_F(SkinDrawersTest, MovedColumnsSnapToTheScreenEdgesOrFloat)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A")});
    KLDrawerWindowController* column = columnOf(dock);
    const double S = screenWidth();
    const double y = frameOf(dock).y();
    const double border = frameOf(dock).width() - 85;
    // A column 50 points from the left edge snaps to 0. At S - 136 its right side is 51 points
    // short of the edge, and it snaps there too. In the middle of the screen it stays put and
    // counts as floating.
    const struct Case {
        double x;
        double expectedX;
        const char* location;
    } cases[] = {{50, 0, "Left"}, {S - 136, S - 85 - border, "Right"}, {S / 2, S / 2, "FloatRight"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ScreenGeometry::setFrameOrigin(windowOf(dock), {c.x, y});
        flush();
        EXPECT_EQ(frameOf(dock).x(), c.expectedX);
        EXPECT_EQ(prefsOf(dock, "KLDrawer").value("location"), c.location);
    }
    // A column floating with its drawer on the left keeps it there.
    setPreference(column, "location", "FloatLeft");
    // The last case left the column at S / 2, so the extra 20 points make this a real move. A move
    // in mid-screen must keep FloatLeft and not fall back to FloatRight.
    ScreenGeometry::setFrameOrigin(windowOf(dock), {S / 2 + 20, y});
    flush();
    EXPECT_EQ(prefsOf(dock, "KLDrawer").value("location"), "FloatLeft");
}

TEST_F(SkinDrawersTest, AtAnEdgeAnotherTabClosesTheDrawerAndReopensItFromTheEventLoop)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A"), tabData("B")});
    KLDrawerWindowController* column = columnOf(dock);
    // The spy starts before the drawer first opens, so the count of 3 is made up of opening on A,
    // closing, and opening again on B.
    QSignalSpy changes(column->drawer(), &Drawer::openChanged);
    toggle(column, "A");
    flush();
    ASSERT_TRUE(column->drawer()->isOpen());
    toggle(column, "B");
    // Closed now; reopened only once the close notice has come round.
    EXPECT_FALSE(column->drawer()->isOpen());
    flush();
    EXPECT_TRUE(column->drawer()->isOpen());
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "B");
    EXPECT_EQ(changes.count(), 3);

    // Floating, the drawer changes its content in place.
    setPreference(column, "location", "FloatRight");
    // The same kind of switch as before, but the count has to stay at 3: a floating column changes
    // tabs without closing its drawer.
    toggle(column, "A");
    flush();
    EXPECT_TRUE(column->drawer()->isOpen());
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "A");
}

TEST_F(SkinDrawersTest, AfterTheSkinSheetTheDrawerReopensOnItsTab)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A"), tabData("B")});
    KLDrawerWindowController* column = columnOf(dock);
    toggle(column, "B");
    flush();
    ASSERT_TRUE(column->drawer()->isOpen());
    // Opening the sheet shuts the drawer. The controller has to remember that B was showing, so
    // that Cancel can bring the drawer back on the same tab.
    asSkin(column)->openSkinDataPref(nullptr);
    flush();
    EXPECT_FALSE(column->drawer()->isOpen());
    QDialog* sheet = Sheet::attachedSheet(windowOf(dock));
    ASSERT_TRUE(sheet);
    press(sheet, "Cancel");
    flush();
    EXPECT_TRUE(column->drawer()->isOpen());
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "B");
}

TEST_F(SkinDrawersTest, ADockKeepsItsTabsItemsAndSettingsThroughEverySkin)
{
    const QString letter = makeFile("letter.txt");
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Mail")});
    QMetaObject::invokeMethod(tabItem(dock, "Apps")->identifier(), "addFileButtons",
                              Q_ARG(QStringList, QStringList({letter})));
    // Turns each tab into one string of its label and item labels, such as "Apps:letter" or
    // "Mail:" for a tab without items. Comparing the lists then covers tabs, items and order at
    // once.
    const auto snapshot = [](KavelDocument* d) {
        QStringList out;
        for (const KavelViewDataPtr& tab : d->getWindowData()->getTabData())
            out << tab->getLabel() + ":" + itemLabels(tab).join(",");
        return out;
    };
    const QStringList before = snapshot(dock);
    QVariantMap remembered;
    // KLDrawer and KLMiniDock each come up twice, so the loop also checks that a skin finds its
    // earlier settings when the dock returns to it.
    for (const char* skin : {"KLMiniDock", "KLDrawer", "Quillon", "KLStandard", "KLDrawer", "KLMiniDock"}) {
        SCOPED_TRACE(skin);
        // Setting the type alone changes nothing on the screen. changeSkins puts the new window
        // up, so the controller and window are looked up afresh after it.
        dock->getWindowData()->setType(skin);
        dock->changeSkins();
        flush();
        ASSERT_EQ(controllerOf(dock)->window()->objectName(), skin);
        EXPECT_EQ(snapshot(dock), before);
        // Each skin's own settings survive the others.
        for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
            EXPECT_EQ(dock->getWindowData()->getSkinPrefsData(it.key()).value_or(QVariantMap()), it.value().toMap())
                << it.key().toStdString();
        // KLStandard is left out of the comparison, so nothing is claimed here about preferences
        // for that skin.
        if (QString(skin) != "KLStandard")
            remembered.insert(skin, dock->getWindowData()->getSkinPrefsData(skin).value_or(QVariantMap()));
    }
}

TEST_F(SkinDrawersTest, NeitherSkinsDrawerShowsTabsOfItsOwn)
{
    for (const char* skin : {"KLMiniDock", "KLDrawer"}) {
        SCOPED_TRACE(skin);
        KavelDocument* dock = newSkinDock(skin, {tabData("A"), tabData("B")});
        // The buttons on the strip or column do the switching, so a tab bar inside the drawer
        // would show the same choice twice.
        EXPECT_FALSE(tabViewOf(dock)->drawsTabs());
    }
}

TEST_F(SkinDrawersTest, AClickOnAStripButtonOpensItsTabAndTheNextClickClosesIt)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A"), tabData("B")});
    KLMiniDockWindowController* mini = miniOf(dock);
    ButtonMatrix* matrix = mini->buttonMatrix();
    QTest::mouseClick(matrix, Qt::LeftButton, {}, buttonCentre(mini, 1));
    flush();
    EXPECT_EQ(shownTab(mini), "B");
    EXPECT_EQ(highlightedLabels(mini), QStringList({"B"}));
    // The strip is a single row, so the second button is cell (0, 1). Selection and highlight are
    // separate states of the matrix and are both checked.
    EXPECT_EQ(matrix->selectedCell(), matrix->cellAt(0, 1));
    QTest::mouseClick(matrix, Qt::LeftButton, {}, buttonCentre(mini, 0));
    flush();
    EXPECT_EQ(shownTab(mini), "A");
    EXPECT_EQ(highlightedLabels(mini), QStringList({"A"}));
    // A second click on the same button has to clear the selection as well as the highlight, or
    // the strip would still mark a tab while the drawer is shut.
    QTest::mouseClick(matrix, Qt::LeftButton, {}, buttonCentre(mini, 0));
    flush();
    EXPECT_FALSE(mini->drawer()->isOpen());
    EXPECT_TRUE(highlightedLabels(mini).isEmpty());
    EXPECT_EQ(matrix->selectedCell(), nullptr);
}

TEST_F(SkinDrawersTest, ATabDraggedAlongTheStripMovesToTheColumnUnderThePointer)
{
    struct Case
    {
        const char* name;
        // Button indexes: the button the drag starts on and the one it is let go over, both
        // counted before the move.
        int from;
        int to;
        bool drawerOpen;
        QStringList order;
        QStringList highlighted;
    };
    // Moving C from 2 to 0 gives C, A, B, and moving A from 0 to 1 gives B, A, C. Dropping B on
    // itself keeps the order, but still leaves its button highlighted.
    const Case cases[] = {
        {"to the front, drawer closed", 2, 0, false, {"C", "A", "B"}, {"C"}},
        {"further on, drawer open", 0, 1, true, {"B", "A", "C"}, {"A"}},
        {"onto itself", 1, 1, false, {"A", "B", "C"}, {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A"), tabData("B"), tabData("C")});
        KLMiniDockWindowController* mini = miniOf(dock);
        if (c.drawerOpen) {
            // The drawer is opened on C although the drag moves A, so the later check can tell
            // whether the drawer went over to the moved tab.
            toggle(mini, "C");
            flush();
        }
        int clicks = 0;
        // A drag starts with a press and ends with a release, which a button could take for a
        // click. Counting the signal shows that the drag does not also switch tabs.
        QObject::connect(static_cast<KavelTabButtonMatrix*>(mini->buttonMatrix()), &KavelTabButtonMatrix::switchViews,
                         [&clicks](ButtonCell*) { ++clicks; });
        dragButton(mini, c.from, mini->buttonMatrix(), buttonCentre(mini, c.to));
        flush();
        EXPECT_EQ(verdict, "Don't Delete");
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_EQ(dataLabels(dock), c.order);
        EXPECT_EQ(dataOrders(dock), QList<int>({0, 1, 2}));
        EXPECT_EQ(buttonLabels(mini), c.order);
        EXPECT_EQ(highlightedLabels(mini), c.highlighted);
        EXPECT_EQ(clicks, 0) << "the moved button is not clicked";
        EXPECT_EQ(mini->drawer()->isOpen(), c.drawerOpen);
        if (c.drawerOpen) {
            EXPECT_EQ(shownTab(mini), c.highlighted.first()) << "the drawer shows the moved tab";
        }
    }
}

TEST_F(SkinDrawersTest, AnotherDocksTabIsCopiedOntoTheStripAndATakenLabelKeepsTheStripOutWhileAsking)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A"), tabData("B")});
    KLMiniDockWindowController* mini = miniOf(dock);
    // A plain widget serves as the source of the drag, so the strip sees a tab that is not its own
    // and has to copy it.
    QWidget otherDock;
    // The drop lands on button 1, yet C ends up last: a tab from another dock is added at the end
    // and not under the pointer.
    dragObject(&otherDock, tabData("C"), "C", mini->buttonMatrix(), buttonCentre(mini, 1));
    EXPECT_EQ(verdict, "Don't Delete") << "the other dock keeps its tab";
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B", "C"}));
    EXPECT_EQ(buttonLabels(mini), QStringList({"A", "B", "C"}));

    // The label B is taken, so an alert appears and the tab is not added. The alert counts as an
    // open panel, which is what keeps openClose from sliding the strip.
    dragObject(&otherDock, tabData("B"), "B", mini->buttonMatrix(), buttonCentre(mini, 0));
    EXPECT_EQ(sheetMessage(dock), "That tab label is already in use.");
    EXPECT_TRUE(mini->panelOpen());
    const QRectF before = frameOf(dock);
    call(mini, "openClose");
    EXPECT_EQ(frameOf(dock), before) << "the strip stays out while the alert is up";
    answerSheet(dock, "OK");
    EXPECT_FALSE(mini->panelOpen());
    // Closing the alert has to leave the window at the floating level, where a dock stays above
    // ordinary windows.
    EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Floating);
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B", "C"}));
}

TEST_F(SkinDrawersTest, AHoveringDragLightsTheButtonUnderItAndLeavesOnlyTheOpenTabsButtonLit)
{
    for (const char* skin : {"KLMiniDock", "KLDrawer"}) {
        SCOPED_TRACE(skin);
        KavelDocument* dock = newSkinDock(skin, {tabData("A"), tabData("B"), tabData("C")});
        auto* controller = static_cast<KLDrawerSkinController*>(controllerOf(dock));
        toggle(controller, "A");
        flush();
        ButtonMatrix* matrix = controller->buttonMatrix();
        // The drag pasteboard is shared, so it is emptied first. The matrix then sees nothing but
        // the plain text in the mime data.
        DragPasteboard::dragPasteboard().declareTypes({}, nullptr);
        QMimeData mime;
        mime.setText("some words");
        for (int index : {1, 2}) {
            // A second enter event comes without a leave in between, so the matrix itself has to
            // put out B when the pointer reaches C. A stays lit throughout, because its tab is
            // open.
            QDragEnterEvent move(buttonCentre(controller, index), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(matrix, &move);
            EXPECT_TRUE(move.isAccepted());
            EXPECT_EQ(highlightedLabels(controller), QStringList({"A", index == 1 ? "B" : "C"}));
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(matrix, &leave);
        EXPECT_EQ(highlightedLabels(controller), QStringList({"A"}));
        EXPECT_EQ(shownTab(controller), "A");
    }
}

TEST_F(SkinDrawersTest, ATabDraggedDownTheColumnMovesAndTheDrawerFollowsIt)
{
    struct Case
    {
        const char* location;
        int openChanges; // after the drawer first opened
    };
    // At an edge the drawer closes and opens again on the moved tab; floating, it stays open.
    const Case cases[] = {{"Right", 2}, {"FloatRight", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A"), tabData("B"), tabData("C")},
                                          {{"location", c.location}, {"stayOpen", "NO"}});
        KLDrawerWindowController* column = columnOf(dock);
        toggle(column, "B");
        flush();
        // The spy starts once the drawer is open, so at a screen edge it counts 2, one for closing
        // and one for reopening.
        QSignalSpy changes(column->drawer(), &Drawer::openChanged);
        // Dragging the button at index 1 to index 2 turns A, B, C into A, C, B, and the drawer has
        // to go on showing B.
        dragButton(column, 1, column->buttonMatrix(), buttonCentre(column, 2));
        flush();
        EXPECT_EQ(verdict, "Don't Delete");
        EXPECT_EQ(dataLabels(dock), QStringList({"A", "C", "B"}));
        EXPECT_EQ(buttonLabels(column), QStringList({"A", "C", "B"}));
        EXPECT_EQ(shownTab(column), "B");
        EXPECT_EQ(highlightedLabels(column), QStringList({"B"}));
        EXPECT_EQ(changes.count(), c.openChanges);
    }
}

TEST_F(SkinDrawersTest, ATabOrItemDroppedOnInfoOpensItsSheetAndTheDrawerComesBackAfter)
{
    const KavelItemDataPtr item = fileItem(makeFile("letter.txt"));
    struct Case
    {
        const char* skin;
        // True drops a whole tab on the info button, false drops one item. Each opens a different
        // sheet, known by its object name.
        bool tab;
        const char* sheet;
    };
    const Case cases[] = {
        {"KLMiniDock", true, "KLMiniDockViewPrefs"},
        {"KLMiniDock", false, "KLMiniDockItemPrefs"},
        {"KLDrawer", true, "KLDrawerViewPrefs"},
        {"KLDrawer", false, "KLDrawerItemPrefs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        KavelViewDataPtr a = tabData("A");
        a->getItemData().append(item->copy());
        KavelDocument* dock = newSkinDock(c.skin, {a, tabData("B")});
        auto* controller = static_cast<KLDrawerSkinController*>(controllerOf(dock));
        toggle(controller, "A");
        flush();
        QWidget* info = windowOf(dock)->findChild<QWidget*>("InfoButtonView");
        ASSERT_NE(info, nullptr);
        // The drag starts from the matrix inside tab A, so the dock takes the object for one of
        // its own.
        QWidget* source = tabItem(dock, "A")->view()->findChild<ButtonMatrix*>();
        ASSERT_NE(source, nullptr);
        dragObject(source, c.tab ? ArchiveObjectPtr(tabData("A")) : ArchiveObjectPtr(item), "A", info,
                   info->rect().center());
        EXPECT_EQ(verdict, "Don't Delete");
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), c.sheet);
        // The window drops to the normal level while its sheet is up and returns to the floating
        // level when the sheet closes.
        EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Normal);
        // The panelOpen state is demanded of the strip alone. For KLDrawer the condition is true
        // whatever panelOpen returns.
        EXPECT_TRUE(controller->panelOpen() || QString(c.skin) == "KLDrawer");
        press(sheet, "Cancel");
        flush();
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Floating);
        EXPECT_FALSE(controller->panelOpen());
        if (QString(c.skin) == "KLDrawer") {
            EXPECT_EQ(shownTab(controller), "A") << "the drawer shows its tab again";
        }
        // The tab dropped here was a fresh A without items. The letter is still listed after
        // Cancel, so the dropped object did not replace the dock's data.
        EXPECT_EQ(itemLabels(dock->getWindowData()->getTabData().first()), QStringList({"letter"}));
    }
}

TEST_F(SkinDrawersTest, ATabButtonLetGoOnTheColumnStaysAndOneLetGoOutsideIsDeletedAfterAsking)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A"), tabData("B")});
    KLDrawerWindowController* column = columnOf(dock);
    BackgroundBox* box = column->backgroundBox();
    ASSERT_NE(box, nullptr);
    // This point lies 5 above the bottom of the column's background. A button let go there is
    // neither moved nor deleted, and no question is asked.
    dragButton(column, 0, box, QPoint(box->width() / 2, box->height() - 5));
    EXPECT_EQ(verdict, "Don't Delete");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B"}));

    // The verdict follows the pointer: on the column, then off it again to be let go outside.
    QStringList verdicts;
    bool accepted = false;
    // Plays the drag by hand: the pointer enters the column and leaves again, and no drop follows.
    // The verdict is read from the pasteboard after each event, because the last value decides
    // what happens on release.
    drags.session->onDrag = [&](QWidget*, QMimeData* mime) {
        DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(box, &enter);
        accepted = enter.isAccepted();
        verdicts << pasteboard.stringForType("KLDockInfo");
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(box, &leave);
        verdicts << pasteboard.stringForType("KLDockInfo");
        return 0;
    };
    // The gesture is written out here because dragButton also names a drop target, and this drag
    // ends without one.
    const QPoint start = buttonCentre(column, 1);
    QTest::mousePress(column->buttonMatrix(), Qt::LeftButton, {}, start);
    QTest::mouseMove(column->buttonMatrix(), start + QPoint(0, 6));
    QTest::mouseRelease(column->buttonMatrix(), Qt::LeftButton, {}, start + QPoint(0, 6));
    EXPECT_TRUE(accepted);
    // Entering the column writes "Don't Delete" and leaving it puts "Delete" back. With the second
    // still standing on release, the dock asks before it removes anything.
    EXPECT_EQ(verdicts, QStringList({"Don't Delete", "Delete"}));
    EXPECT_EQ(sheetMessage(dock), "Are you sure you wish to delete this tab?");
    answerSheet(dock, "Cancel");
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B"}));

    // Let go outside every dock: asked, then deleted.
    QWidget desktop;
    dragButton(column, 0, &desktop, QPoint(5, 5));
    EXPECT_EQ(sheetMessage(dock), "Are you sure you wish to delete this tab?");
    answerSheet(dock, "OK");
    flush();
    EXPECT_EQ(dataLabels(dock), QStringList({"B"}));
}

TEST_F(SkinDrawersTest, TheSkinSheetsPatternFontAndPlaceAreKeptOnOkAndCancelPutsTheBackgroundBack)
{
    const QString sand = makePicture("Sand.bmp", QColor(200, 180, 120));
    struct Case
    {
        const char* skin;
        const char* place; // the place chosen in the sheet
        QString key;
        QString stored;
    };
    const Case cases[] = {
        {"KLMiniDock", "Left edge of the screen", "location", "Left"},
        {"KLDrawer", "Floating", "location", "FloatLeft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        KavelDocument* dock = newSkinDock(c.skin, {tabData("A")});
        auto* controller = static_cast<KLDrawerSkinController*>(controllerOf(dock));
        // A new dock may already count as edited, so the flag is cleared to show that Cancel
        // leaves it alone.
        dock->updateChangeCount(DocumentBase::ChangeCleared);

        // Cancel: the pattern showed at once and goes again; nothing is stored.
        asSkin(controller)->openSkinDataPref(nullptr);
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), QString(c.skin) + "SkinPrefs");
        EXPECT_EQ(control<QComboBox>(sheet, "SkinPopup")->currentText(), c.skin);
        // The next press of the pattern button gets this file as if it had been picked in the
        // panel.
        files.fake->answer = sand;
        press(sheet, "PatternButton");
        EXPECT_EQ(files.fake->lastStartFolder, home + "/Library/KavelDock/Backgrounds");
        EXPECT_TRUE(files.fake->lastTypes.contains("bmp"));
        EXPECT_FALSE(files.fake->lastTypes.contains("png"));
        // The pattern is already on the buttons while the sheet is open, so Cancel has to restore
        // the earlier background and not merely skip storing the new one.
        EXPECT_TRUE(controller->buttonMatrixBackground().hasPattern());
        press(sheet, "Cancel");
        EXPECT_FALSE(controller->buttonMatrixBackground().hasPattern());
        EXPECT_EQ(prefsOf(dock, c.skin).value("background"), QVariant(QColor(Qt::white)));
        EXPECT_FALSE(dock->isDocumentEdited());

        // OK: the pattern, the font and the place are kept, and saved.
        asSkin(controller)->openSkinDataPref(nullptr);
        // The sheet is looked up again, since the pointer from the cancelled round need not be the
        // sheet now attached.
        sheet = sheetOf(dock);
        press(sheet, "PatternButton");
        press(sheet, "FontButton");
        // The font panel is shared and must be up before a font is set in it, as the sheet takes
        // the choice from there. OK then has to close it along with the sheet.
        ASSERT_TRUE(FontPanel::shared().isVisible());
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(15);
        FontPanel::shared().dialog()->setCurrentFont(font);
        choose(control<QComboBox>(sheet, "LocationPopup"), c.place);
        if (QString(c.skin) == "KLDrawer") {
            // "Floating" in the popup does not say on which side the drawer opens. Choosing it
            // enables the radio buttons, and FloatLeft among them settles the value that is
            // stored.
            EXPECT_TRUE(control<QRadioButton>(sheet, "FloatLeft")->isEnabled());
            control<QRadioButton>(sheet, "FloatLeft")->setChecked(true);
        } else {
            choose(control<QComboBox>(sheet, "DirectionPopup"), "Drawer opens upwards");
        }
        // The switch and the preference are opposites: turning autoclose off stores stayOpen as
        // YES.
        control<QCheckBox>(sheet, "AutocloseSwitch")->setChecked(false);
        press(sheet, "OK");
        flush();
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_FALSE(FontPanel::shared().isVisible());
        EXPECT_TRUE(dock->isDocumentEdited());
        const QVariantMap prefs = prefsOf(dock, c.skin);
        EXPECT_EQ(prefs.value(c.key).toString(), c.stored);
        EXPECT_EQ(prefs.value("stayOpen").toString(), "YES");
        if (QString(c.skin) == "KLMiniDock") {
            EXPECT_EQ(prefs.value("drawerDirection").toString(), "Up");
            EXPECT_EQ(frameOf(dock).x(), 0) << "the strip moved to the left edge";
            EXPECT_TRUE(miniOf(dock)->opensUp());
        }
        // The stored background changes its type along with its value: the default was a QColor,
        // and with a pattern it is a PatternColor. Code that reads it has to handle both.
        EXPECT_EQ(prefs.value("background").metaType(), QMetaType::fromType<PatternColor>());
        EXPECT_EQ(dock->getWindowData()->getTabViewLabelFont().value_or(QFont()).pointSizeF(), 15);

        // Both the dock and its controller are replaced here. The old controller went with the
        // closed document, so the checks use the new one.
        dock = saveAndReopen(dock);
        auto* again = static_cast<KLDrawerSkinController*>(controllerOf(dock));
        const PatternColor background = again->buttonMatrixBackground();
        ASSERT_TRUE(background.hasPattern());
        // The picture has one colour throughout, so any pixel within its 8 by 8 would serve to
        // recognise it.
        EXPECT_EQ(background.pattern().pixelColor(3, 3), QColor(200, 180, 120));
        EXPECT_EQ(prefsOf(dock, c.skin).value(c.key).toString(), c.stored);
    }
}

TEST_F(SkinDrawersTest, EverySkinSheetOffersTheOtherSkins)
{
    for (const char* skin : {"KLMiniDock", "KLDrawer", "Quillon"}) {
        SCOPED_TRACE(skin);
        KavelDocument* dock = newSkinDock(skin, {tabData("A")});
        skinOf(dock)->openSkinDataPref(nullptr);
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        if (QString(skin) != "Quillon") {
            EXPECT_TRUE(windowOf(dock)->screen()->availableGeometry().contains(sheet->frameGeometry()))
                << "a sheet of a window at the screen's edge stays on the screen";
        }
        auto* popup = control<QComboBox>(sheet, "SkinPopup");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->currentText(), skin);
        // Accepting the sheet with another skin chosen replaces the dock's window. The sheet,
        // popup and controller of the old skin must not be used after this.
        choose(popup, "KLStandard");
        press(sheet, "OK");
        flush();
        flush();
        // The window's object name shows which skin is really up, while the stored type shows what
        // would be saved. Both have to change.
        EXPECT_EQ(windowOf(dock)->objectName(), "KLStandard");
        EXPECT_EQ(dock->getWindowData()->getType(), "KLStandard");
        EXPECT_EQ(dataLabels(dock), QStringList({"A"}));
        EXPECT_TRUE(dock->isDocumentEdited());
    }
}

// Pictures of the three skins on a real display, for a person to look at (and for the chooser's
// pictures): DRAWER_SHOTS names the folder.
TEST_F(SkinDrawersTest, ScreenshotsWhenAskedFor)
{
    // The test is skipped unless the variable names a folder and a real display is in use, since
    // the offscreen platform has no screen that an outside program could capture.
    const QString shots = qEnvironmentVariable("DRAWER_SHOTS");
    if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "DRAWER_SHOTS names no folder or there is no display";
    QDir().mkpath(shots);
    auto shoot = [&](const QString& name) {
        // Ten rounds of 50 milliseconds give drawers and sheets about half a second to finish
        // moving before the picture is taken.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(50);
        }
        // Runs ImageMagick's import on the root window, so the picture holds the whole screen. A
        // missing program or a failed capture gives a code other than 0 and is reported.
        EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/" + name}), 0) << name.toStdString();
    };
    auto filledTabs = [&]() {
        QList<KavelViewDataPtr> tabs;
        for (const char* label : {"Apps", "Documents", "Mail", "Web"})
            tabs << tabData(label);
        // The seven files go into the first tab, Apps, which is the one opened for the picture.
        // The other tabs stay empty.
        for (const char* name : {"Report.txt", "Budget.ods", "Letter.odt", "Notes.md", "Photo.png", "Plan.pdf",
                                 "Song.ogg"})
            tabs.first()->getItemData().append(fileItem(makeFile(name)));
        return tabs;
    };
    for (const char* skin : {"KLMiniDock", "KLDrawer"}) {
        KavelDocument* dock = newSkinDock(skin, filledTabs());
        auto* controller = static_cast<KLDrawerSkinController*>(controllerOf(dock));
        if (QString(skin) == "KLDrawer")
            ScreenGeometry::setFrameOrigin(windowOf(dock), {screenWidth() - 85, 150});
        else
            ScreenGeometry::setFrameOrigin(windowOf(dock), {frameOf(dock).x(), 600});
        flush();
        toggle(controller, "Apps");
        flush();
        shoot(QString(skin) + "-drawer-open.png");
        skinOf(dock)->openSkinDataPref(nullptr);
        ASSERT_NE(sheetOf(dock), nullptr);
        shoot(QString(skin) + "-sheet.png");
        press(sheetOf(dock), "Cancel");
        // The picture takes in the whole screen, so the dock is closed before the next skin is
        // shown, or it would appear in that picture too.
        documents.clear();
        flush();
    }
    KavelDocument* dock = newSkinDock("Quillon", filledTabs());
    auto* quillon = static_cast<QuillonWindowController*>(controllerOf(dock));
    call(quillon, "showQuote");
    shoot("Quillon-balloon.png");
}

} // namespace
