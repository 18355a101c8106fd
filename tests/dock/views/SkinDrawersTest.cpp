#include "SkinTestSupport.h"

#include "Drawer.h"
#include "KLDrawerWindowController.h"
#include "KLMiniDockWindowController.h"
#include "ScreenGeometry.h"

#include <QSignalSpy>
#include <QToolButton>

namespace {

// The skins' classes live in their bundles: the tests read them through inline accessors and
// reach their code through virtual calls and the meta-object.
class SkinDrawersTest : public SkinFixture
{
public:
    KavelDocument* newSkinDock(const QString& skin, const QList<KavelViewDataPtr>& tabs = {},
                               const QVariantMap& prefs = {})
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        if (!prefs.isEmpty())
            data->addSkinPrefsData(skin, prefs);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        flush();
        return documents.back().get();
    }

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
    static void call(QObject* object, const char* method)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(object, method)) << method;
    }
    static void toggle(QObject* controller, const QString& label)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(controller, "toggleTab", Q_ARG(QString, label)));
    }
    static void setPreference(QObject* controller, const QString& key, const QString& value)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(controller, "setPreference", Q_ARG(QString, key), Q_ARG(QVariant, value)));
    }
    static QVariantMap prefsOf(KavelDocument* dock, const QString& skin)
    {
        return dock->getWindowData()->getSkinPrefsData(skin).value_or(QVariantMap());
    }
    static QRectF frameOf(KavelDocument* dock) { return ScreenGeometry::frame(windowOf(dock)); }
    static double screenWidth() { return ScreenGeometry::mainScreenFrame().width(); }
    static QStringList buttonLabels(KLDrawerSkinController* controller)
    {
        QStringList titles;
        for (ButtonCell* cell : controller->buttonMatrix()->cells())
            if (!cell->isTransparent())
                titles << cell->title();
        return titles;
    }
};

TEST_F(SkinDrawersTest, ANewMiniDockIsAnOpenStripAtTheRightEdgeWithFourTabs)
{
    KavelDocument* dock = newSkinDock("KLMiniDock");
    KLMiniDockWindowController* mini = miniOf(dock);
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Docs", "Project 1", "Project 2"}));
    EXPECT_EQ(buttonLabels(mini), QStringList({"Apps", "Docs", "Project 1", "Project 2"}));
    const QVariantMap prefs = prefsOf(dock, "KLMiniDock");
    EXPECT_EQ(prefs.value("location"), "Right");
    EXPECT_EQ(prefs.value("drawerDirection"), "Down");
    EXPECT_EQ(prefs.value("openStatus"), "Open");
    EXPECT_EQ(prefs.value("stayOpen"), "NO");
    EXPECT_EQ(frameOf(dock).height(), 30);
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
        dock->updateChangeCount(DocumentBase::ChangeCleared);
        call(mini, "openClose");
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
        EXPECT_EQ(frameOf(dock).x(), screenWidth() - 30);
    }
}

TEST_F(SkinDrawersTest, WhileASheetIsUpTheStripDoesNotSlide)
{
    KavelDocument* dock = newSkinDock("KLMiniDock", {tabData("A")});
    KLMiniDockWindowController* mini = miniOf(dock);
    const QRectF before = frameOf(dock);
    static_cast<SkinController*>(mini)->openSkinDataPref(nullptr);
    ASSERT_TRUE(mini->panelOpen());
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
    call(mini, "notActive");
    EXPECT_TRUE(mini->autocloseTimerActive());
    call(mini, "autoclose");
    EXPECT_FALSE(mini->isOpen());
    EXPECT_FALSE(mini->autocloseTimerActive());

    KavelDocument* staying = newSkinDock("KLMiniDock", {tabData("A")},
                                         {{"location", "Right"}, {"openStatus", "Open"}, {"stayOpen", "YES"}});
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
    QTest::mouseMove(handle, start - QPoint(95, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(95, 0));
    flush();
    EXPECT_EQ(frameOf(dock).width(), before.width() + 91);
    EXPECT_EQ(frameOf(dock).right(), before.right());
    EXPECT_EQ(prefsOf(dock, "KLMiniDock").value("windowWidth").toDouble(), before.width() + 91);
    EXPECT_TRUE(mini->isOpen()); // a drag is no click
}

TEST_F(SkinDrawersTest, ANewDrawerDockIsAColumnAtTheRightEdge)
{
    KavelDocument* dock = newSkinDock("KLDrawer");
    KLDrawerWindowController* column = columnOf(dock);
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));
    EXPECT_EQ(buttonLabels(column), QStringList({"Apps"}));
    EXPECT_EQ(frameOf(dock).x(), screenWidth() - 85);
    EXPECT_EQ(windowOf(dock)->width(), 85);
    EXPECT_EQ(prefsOf(dock, "KLDrawer"), QVariantMap({{"location", "Right"}, {"stayOpen", "NO"},
                                                     {"background", QColor(Qt::white)}}));
    EXPECT_TRUE(dock->isDocumentEdited());

    static_cast<SkinController*>(column)->resetWindowLocation();
    EXPECT_EQ(frameOf(dock).x(), screenWidth() - 86);
}

TEST_F(SkinDrawersTest, MovedColumnsSnapToTheScreenEdgesOrFloat)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A")});
    KLDrawerWindowController* column = columnOf(dock);
    const double S = screenWidth();
    const double y = frameOf(dock).y();
    const struct Case {
        double x;
        double expectedX;
        const char* location;
    } cases[] = {{50, 0, "Left"}, {S - 136, S - 85, "Right"}, {S / 2, S / 2, "FloatRight"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ScreenGeometry::setFrameOrigin(windowOf(dock), {c.x, y});
        flush();
        EXPECT_EQ(frameOf(dock).x(), c.expectedX);
        EXPECT_EQ(prefsOf(dock, "KLDrawer").value("location"), c.location);
    }
    // A column floating with its drawer on the left keeps it there.
    setPreference(column, "location", "FloatLeft");
    ScreenGeometry::setFrameOrigin(windowOf(dock), {S / 2 + 20, y});
    flush();
    EXPECT_EQ(prefsOf(dock, "KLDrawer").value("location"), "FloatLeft");
}

TEST_F(SkinDrawersTest, AtAnEdgeAnotherTabClosesTheDrawerAndReopensItFromTheEventLoop)
{
    KavelDocument* dock = newSkinDock("KLDrawer", {tabData("A"), tabData("B")});
    KLDrawerWindowController* column = columnOf(dock);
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
    static_cast<SkinController*>(column)->openSkinDataPref(nullptr);
    flush();
    EXPECT_FALSE(column->drawer()->isOpen());
    QDialog* sheet = Sheet::attachedSheet(windowOf(dock));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QMetaObject::invokeMethod(sheet, "cancel"));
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
    const auto snapshot = [](KavelDocument* d) {
        QStringList out;
        for (const KavelViewDataPtr& tab : d->getWindowData()->getTabData())
            out << tab->getLabel() + ":" + itemLabels(tab).join(",");
        return out;
    };
    const QStringList before = snapshot(dock);
    QVariantMap remembered;
    for (const char* skin : {"KLMiniDock", "KLDrawer", "Quillon", "KLStandard", "KLDrawer", "KLMiniDock"}) {
        SCOPED_TRACE(skin);
        dock->getWindowData()->setType(skin);
        dock->changeSkins();
        flush();
        ASSERT_EQ(controllerOf(dock)->window()->objectName(), skin);
        EXPECT_EQ(snapshot(dock), before);
        // Each skin's own settings survive the others.
        for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
            EXPECT_EQ(dock->getWindowData()->getSkinPrefsData(it.key()).value_or(QVariantMap()), it.value().toMap())
                << it.key().toStdString();
        if (QString(skin) != "KLStandard")
            remembered.insert(skin, dock->getWindowData()->getSkinPrefsData(skin).value_or(QVariantMap()));
    }
}

} // namespace
