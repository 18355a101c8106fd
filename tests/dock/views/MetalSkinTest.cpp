/*
 * Runs the metal skins as loaded bundles and checks docks from the outside: window frames, stored
 * preferences, sheets, drags and saved files. The skins' controllers are reached by method name
 * through Qt's meta-object system, since their classes cannot be named here. A test usually builds
 * a dock with metalDock(), acts on it with mouse, drag or sheet helpers, ends any slide with
 * finishSlide(), and then compares the window with what the skin stored. Docks stay alive in the
 * fixture's documents list, so pointers into a dock are good until that list is cleared.
 */
#include "SkinTestSupport.h"

#include "ArchiveWriter.h"
#include "ColorPanel.h"
#include "ColorWell.h"
#include "FilePanel.h"
#include "OneShotTimer.h"
#include "QtPrinters.h"
#include "ScreenGeometry.h"
#include "WindowService.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <qpa/qwindowsysteminterface.h>

namespace {

// The save and reopen test walks this list in order and opens each dock again in the next skin, so
// the order decides which pairs are tried.
const QStringList kMetalSkins = {"Nocturne", "Saffra", "Carmine", "Azurel", "Ferrule"};

// The metal skins as KavelDock loads them, driven through their widgets and their invokable
// operations (the skin's own classes live inside its bundle).
class MetalSkinTest : public SkinFixture
{
public:
    // A dock drawn by a metal skin, with the skin preferences given (none: a first build).
    KavelDocument* metalDock(const QString& skin, const QList<KavelViewDataPtr>& tabs = {tabData("Apps")},
                             const std::optional<QVariantMap>& prefs = std::nullopt)
    {
        // With no preferences given, nothing at all is added for the skin. That is different from
        // adding an empty map, and it is what makes the skin treat the dock as new.
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        if (prefs)
            data->addSkinPrefsData(skin, *prefs);
        return openDock(data);
    }

    // Builds the document in the order the window needs: data, controllers, then showing.
    // Ownership goes to the documents list and a plain pointer is returned, which dangles after
    // documents.clear().
    KavelDocument* openDock(const KavelSkinDataPtr& data)
    {
        auto document = std::make_unique<KavelDocument>(*host);
        document->setWindowData(data);
        document->makeWindowControllers();
        EXPECT_EQ(document->windowControllers().size(), 1);
        document->showWindows();
        documents.push_back(std::move(document));
        KavelDocument* dock = documents.back().get();
        // call() fails the test when a method cannot be invoked, so a skin without a slide must be
        // passed over here. The lookup wants the full signature, parentheses included. Finishing
        // the opening slide lets tests read a settled frame at once.
        if (controller(dock)->metaObject()->indexOfMethod("finishSlide()") >= 0)
            finishSlide(dock);
        return dock;
    }

    static QObject* controller(KavelDocument* dock) { return controllerOf(dock); }

    // Invokes a controller method by name and waits for its result. If the call fails, the test
    // records it and carries on with a default value such as false, 0 or an empty string.
    template <typename T>
    static T call(KavelDocument* dock, const char* method)
    {
        T result{};
        // Qt compares the name of the return type with the one the method declares, so T must be
        // exactly that type: asking for bool from a method returning int fails.
        EXPECT_TRUE(QMetaObject::invokeMethod(controller(dock), method, Qt::DirectConnection, QReturnArgument<T>(QMetaType::fromType<T>().name(), result)))
            << method;
        return result;
    }
    // Methods without a result need their own overload, because the template above declares a
    // variable of its return type.
    static void call(KavelDocument* dock, const char* method)
    {
        EXPECT_TRUE(QMetaObject::invokeMethod(controller(dock), method, Qt::DirectConnection)) << method;
    }
    static void finishSlide(KavelDocument* dock) { call(dock, "finishSlide"); }

    static QString location(KavelDocument* dock) { return call<QString>(dock, "getLocation"); }
    static bool isOpen(KavelDocument* dock) { return call<bool>(dock, "isOpen"); }
    static bool autocloseScheduled(KavelDocument* dock) { return call<bool>(dock, "isAutocloseScheduled"); }

    // A skin with no stored preferences gives an empty map, so a lookup on the result yields an
    // invalid value and not a crash.
    static QVariantMap prefs(KavelDocument* dock, const QString& skin)
    {
        return dock->getWindowData()->getSkinPrefsData(skin).value_or(QVariantMap());
    }
    // Measured from the bottom left with y growing upwards, so the top edge is y + height. Mouse
    // offsets and placeOf() use Qt's downward y; mixing the two turns a vertical check upside
    // down.
    static QRectF frame(KavelDocument* dock) { return ScreenGeometry::frame(windowOf(dock)); }
    static QRectF screen() { return ScreenGeometry::mainScreenFrame(); }

    // A missing part marks the test as failed but still returns null, and a caller that uses the
    // pointer straight away will crash after that message.
    template <typename T = QWidget>
    static T* part(KavelDocument* dock, const QString& name)
    {
        T* found = windowOf(dock)->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Where a child widget sits in the window, in Qt's coordinates.
    static QRect placeOf(KavelDocument* dock, const QString& name)
    {
        QWidget* widget = part(dock, name);
        // A missing widget gives an empty rectangle, which intersects nothing. Checks that a part
        // lies outside the window could pass on it, but part() has by then failed the test.
        return widget ? QRect(widget->mapTo(windowOf(dock), QPoint(0, 0)), widget->size()) : QRect();
    }

    // Moves the panel as the user drags its box (the release ends the move).
    static void dragBox(KavelDocument* dock, const QPoint& movement)
    {
        QWidget* box = part(dock, "MetalWindowBox");
        // The movement is in Qt's coordinates: negative x goes left, negative y goes up the
        // screen.
        const QPoint start(box->width() / 2, 12);
        QTest::mousePress(box, Qt::LeftButton, {}, start);
        QTest::mouseMove(box, start + movement);
        QTest::mouseRelease(box, Qt::LeftButton, {}, start + movement);
        finishSlide(dock);
    }
    // The same click shuts an open panel and opens a shut one, so callers must know the state they
    // start from.
    static void clickEdgeTab(KavelDocument* dock, const QString& name)
    {
        QWidget* tab = part(dock, name);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        finishSlide(dock);
    }
    static QStringList tabButtons(KavelDocument* dock)
    {
        return buttonTitles(part<ButtonMatrix>(dock, "TabButtonMatrix"));
    }
    static ButtonMatrix* tabMatrix(KavelDocument* dock) { return part<ButtonMatrix>(dock, "TabButtonMatrix"); }
    // The tab buttons form a single column, so the row number equals the tab's position. The point
    // is in the matrix's own coordinates, as QTest and the drop helpers expect.
    static QPoint buttonCentre(KavelDocument* dock, int row) { return tabMatrix(dock)->cellFrame(row, 0).center(); }
    // Not the same as isOpen(): this is true while a sheet holds the panel out and false once the
    // sheet is gone, though the panel is open both times.
    static bool panelHeld(KavelDocument* dock) { return call<bool>(dock, "panelOpen"); }

    // Presses on a tab button and moves the pointer with the button held: a tab drag.
    static void dragTabButton(KavelDocument* dock, int row, const QPoint& offset = {0, 6})
    {
        ButtonMatrix* matrix = tabMatrix(dock);
        const QPoint start = buttonCentre(dock, row);
        // These events only start the drag. Where it lands is settled beforehand by
        // dropNextDragOn(), or is nowhere when the session's onDrag is null.
        QTest::mousePress(matrix, Qt::LeftButton, {}, start);
        QTest::mouseMove(matrix, start + offset);
        QTest::mouseRelease(matrix, Qt::LeftButton, {}, start + offset);
    }
};

TEST_F(MetalSkinTest, EachSkinIsItsOwnBundleAndTwoLoadedTogetherKeepTheirClassesApart)
{
    // Docks are not cleared inside the loop, so all the bundles are in use together. Comparing
    // meta-object addresses is then meaningful: equal addresses would mean two skins sharing one
    // class.
    QList<const QMetaObject*> classes;
    for (const QString& skin : kMetalSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = metalDock(skin);
        ASSERT_NE(skinOf(dock), nullptr);
        EXPECT_EQ(windowOf(dock)->objectName(), skin);
        EXPECT_TRUE(WindowService::isFrameless(windowOf(dock)));
        EXPECT_FALSE(skinOf(dock)->skinDescription().isNull());
        EXPECT_FALSE(classes.contains(controller(dock)->metaObject()));
        classes << controller(dock)->metaObject();
        // Its own pictures, drawn for it; Ferrule's background is its own resource.
        const QString resources = host->skins->skinPath(skin) + "/Contents/Resources/";
        const QString background = skin == "Ferrule" ? "DkBackground.jpg" : "ButtonBackground.jpg";
        EXPECT_TRUE(QFileInfo::exists(resources + background));
        // Checked in both directions: four skins must carry this picture and Ferrule must not, so
        // a copy left in its bundle by mistake is noticed.
        EXPECT_EQ(QFileInfo::exists(resources + "ButtonBackground.jpg"), skin != "Ferrule");
        for (const char* picture : {"RightTab.png", "LeftTabHighlight.png", "Button.png", "ResizeLowerLeft.png"})
            EXPECT_TRUE(QFileInfo::exists(resources + picture)) << picture;
        // The chooser's picture: a screenshot of the skin.
        EXPECT_FALSE(skinOf(dock)->displayImage().isNull());
        EXPECT_TRUE(QFileInfo::exists(resources + skin + ".jpg"));
    }
    for (const QString& skin : kMetalSkins)
        EXPECT_TRUE(host->skins->availableSkins().contains(skin)) << skin.toStdString();
}

TEST_F(MetalSkinTest, AFirstBuildFloatsCentredOpenAndStoresItsState)
{
    KavelDocument* dock = metalDock("Nocturne");
    // Compares the whole map, which also shows that no locationDictionary is stored for a panel
    // that has not been moved.
    EXPECT_EQ(prefs(dock, "Nocturne"), QVariantMap({{"location", "Float"}, {"openStatus", "YES"}}));
    EXPECT_EQ(location(dock), "Float");
    EXPECT_TRUE(isOpen(dock));
    EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Normal);
    const QRectF f = frame(dock);
    // One point of play, because centring an odd size on an even screen leaves half a point over.
    EXPECT_NEAR(f.center().x(), screen().center().x(), 1);
    EXPECT_NEAR(f.center().y(), screen().center().y(), 1);
    // Floating, no edge tab shows and the lower-right corner resizes.
    for (const char* tab : {"RightTab", "LeftTab", "TopTab", "BottomTab"})
        EXPECT_FALSE(windowOf(dock)->rect().intersects(placeOf(dock, tab))) << tab;
    // Edge tabs and corners are told apart by whether they lie within the window, not by whether
    // they are hidden, hence the rectangle tests here.
    EXPECT_TRUE(windowOf(dock)->rect().intersects(placeOf(dock, "ResizeLowerRight")));
    EXPECT_EQ(tabButtons(dock), QStringList({"Apps"}));
    // Storing the first state must not make an untouched new dock ask to be saved.
    EXPECT_FALSE(dock->isDocumentEdited());
}

TEST_F(MetalSkinTest, MovedNearTheLeftEdgeThePanelDocksAndItsTabSlidesItShutAndOpen)
{
    KavelDocument* dock = metalDock("Nocturne");
    const QRectF before = frame(dock);
    // Takes the left edge to about x = 30, near enough to snap. A panel starting at x = 350 is
    // moved by -320.
    dragBox(dock, QPoint(-int(before.x()) + 30, 0));
    EXPECT_EQ(location(dock), "Left");
    QRectF f = frame(dock);
    EXPECT_EQ(f.x(), 0);
    // Docking adds a 20-point strip for the edge tab. On the left it is added at the right side,
    // so the contents keep their width.
    EXPECT_EQ(f.width(), before.width() + 20);
    // The strip with the right tab on the panel's right side.
    const QRect rightTab = placeOf(dock, "RightTab");
    // The strip begins where the old panel ended: a panel 400 wide becomes 420, with the tab at
    // 400.
    EXPECT_EQ(rightTab.left(), int(before.width()));
    EXPECT_FALSE(windowOf(dock)->rect().intersects(placeOf(dock, "LeftTab")));
    EXPECT_EQ(prefs(dock, "Nocturne").value("location"), "Left");
    EXPECT_TRUE(dock->isDocumentEdited());
    // The snapped place is remembered, not the 30 or so at which the mouse let go.
    EXPECT_EQ(prefs(dock, "Nocturne").value("locationDictionary").toMap().value("x").toDouble(), 0);

    // The level changes on the same native window: a remade one flickers and loses the focus.
    const WId id = windowOf(dock)->winId();
    clickEdgeTab(dock, "RightTab");
    EXPECT_FALSE(isOpen(dock));
    // Shut, the panel lies beyond the edge except for its strip. With a width of 420, x is -400
    // and the last 20 points show.
    EXPECT_EQ(frame(dock).x(), 20 - f.width());
    EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Floating);
    // Looks at the native window's flag as well as the service's level, since a level kept only in
    // the service would not hold the strip above other windows.
    EXPECT_TRUE(windowOf(dock)->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(windowOf(dock)->winId(), id);
    EXPECT_TRUE(windowOf(dock)->isVisible());
    EXPECT_EQ(prefs(dock, "Nocturne").value("openStatus"), "NO");

    clickEdgeTab(dock, "RightTab");
    EXPECT_TRUE(isOpen(dock));
    EXPECT_EQ(frame(dock).x(), 0);
    EXPECT_EQ(WindowService::level(windowOf(dock)), WindowLevel::Normal);
    // The flag has to go again on opening, or the open panel would cover other applications'
    // windows.
    EXPECT_FALSE(windowOf(dock)->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(windowOf(dock)->winId(), id);
    EXPECT_EQ(prefs(dock, "Nocturne").value("openStatus"), "YES");
}

TEST_F(MetalSkinTest, TheSlideIsAnAnimationOfTheWindowsGeometry)
{
    KavelDocument* dock = metalDock("Saffra", {tabData("Apps")},
                                    QVariantMap({{"location", "Bottom"}, {"openStatus", "YES"}}));
    QWidget* tab = part(dock, "TopTab");
    // Clicked directly because clickEdgeTab() finishes the slide, and the animation would no
    // longer be running when it is looked at.
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    auto* slide = controller(dock)->findChild<QPropertyAnimation*>("SlideAnimation");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->propertyName(), "geometry");
    // A range, not an exact value: long enough to be seen as movement, short enough not to hold
    // the user up.
    EXPECT_GE(slide->duration(), 100);
    EXPECT_LE(slide->duration(), 500);
    finishSlide(dock);
    // Shut at the bottom, the strip is the panel's top 20 points: a height of 420 puts y at -400.
    EXPECT_EQ(frame(dock).y(), 20 - frame(dock).height());
}

// A window manager answers each step of a drag late, with the place of the step before: the
// panel still goes where the mouse went, and that place is the one remembered.
TEST_F(MetalSkinTest, ADragEndsWhereTheMouseWentWhenTheWindowSystemAnswersEachStepLate)
{
    KavelDocument* dock = metalDock("Azurel");
    QWidget* window = windowOf(dock);
    QWidget* box = part(dock, "MetalWindowBox");
    const QRect before = window->geometry();
    // Taken once in global coordinates before anything moves, so the pointer's path does not
    // depend on where the window is reported to be.
    const QPoint grip = box->mapToGlobal(QPoint(box->width() / 2, 12));
    const auto mouse = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
        // The local position is worked out afresh from the box's present place, while the global
        // one is the true pointer. After a late report the local one is off by a step, so a drag
        // that followed it would drift.
        QMouseEvent event(type, QPointF(box->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(box, &event);
    };
    // The window system's answer to a request, come now.
    const auto report = [&](const QRect& geometry) {
        // Delivered synchronously, so the window has taken the stale geometry before the next
        // mouse step is sent. A queued report would arrive after the loop and test nothing.
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle(),
                                                                                                  geometry);
    };
    const QPoint step(-12, 9);
    const int steps = 6;
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        mouse(QEvent::MouseMove, grip + step * i, Qt::LeftButton);
        // One step behind the pointer: at i = 3 the mouse has moved by (-36, 27) and the report
        // says (-24, 18).
        report(before.translated(step * (i - 1)));
    }
    // A release event carries the buttons still held afterwards, which is none.
    mouse(QEvent::MouseButtonRelease, grip + step * steps, Qt::NoButton);
    const QRect after = before.translated(step * steps);
    EXPECT_EQ(location(dock), "Float");
    const QVariantMap remembered = prefs(dock, "Azurel").value("locationDictionary").toMap();
    // The stored place counts y from the bottom, so the expected Qt rectangle is converted before
    // its corner is compared.
    EXPECT_EQ(QPointF(remembered.value("x").toDouble(), remembered.value("y").toDouble()),
              ScreenGeometry::fromQt(after, QGuiApplication::primaryScreen()->geometry()).topLeft());
    // The last answer: the panel is where it was dragged, and stays there.
    report(after);
    // Works off whatever is still queued, so that a late correction moving the panel back would
    // show in the next check.
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_EQ(window->geometry(), after);
}

TEST_F(MetalSkinTest, DockedAtTheTopThePanelOpensBelowTheMenuBarBand)
{
    KavelDocument* dock = metalDock("Azurel");
    const QRectF before = frame(dock);
    // Moves up by the gap above the panel less 20, leaving its top 20 points under the screen's
    // edge. A gap of 200 gives a movement of -180.
    dragBox(dock, QPoint(0, -int(screen().height() - before.y() - before.height()) + 20));
    EXPECT_EQ(location(dock), "Top");
    // The upper edge of the visible frame, not of the screen: measuring from the screen would put
    // the open panel under the menu bar.
    const qreal top = ScreenGeometry::mainScreenVisibleFrame().y() + ScreenGeometry::mainScreenVisibleFrame().height();
    EXPECT_EQ(frame(dock).y() + frame(dock).height(), top);
    EXPECT_EQ(frame(dock).height(), before.height() + 20);
    clickEdgeTab(dock, "BottomTab");
    // Shut at the top, the bottom 20 points hang below the menu bar band, so the panel's lower
    // edge is 20 under that line.
    EXPECT_EQ(frame(dock).y(), top - 20);
    clickEdgeTab(dock, "BottomTab");
    EXPECT_EQ(frame(dock).y() + frame(dock).height(), top);
}

TEST_F(MetalSkinTest, AutocloseShutsADockedPanelTenSecondsAfterDeactivationUnlessFloatingOrUnderASheet)
{
    // Time passes only through advance(), so the ten seconds can be tested to the millisecond
    // without waiting.
    FakeClock clock;
    KavelDocument* floating = metalDock("Carmine");
    call(floating, "notActive");
    // A floating panel has no strip to shut to, so no countdown may even be started for it.
    EXPECT_FALSE(autocloseScheduled(floating));
    clock.advance(60000);
    EXPECT_TRUE(isOpen(floating));

    KavelDocument* docked = metalDock("Nocturne", {tabData("Apps")},
                                      QVariantMap({{"location", "Right"}, {"openStatus", "YES"}}));
    EXPECT_TRUE(isOpen(docked));
    call(docked, "notActive");
    EXPECT_TRUE(autocloseScheduled(docked));
    // One millisecond short of the delay, then the last one: the pair pins it at exactly 10000.
    clock.advance(9999);
    EXPECT_TRUE(isOpen(docked));
    clock.advance(1);
    finishSlide(docked);
    EXPECT_FALSE(isOpen(docked));
    // On the right the panel moves out past the screen, and its left 20 points are what stays in
    // view.
    EXPECT_EQ(frame(docked).x(), screen().width() - 20);
    EXPECT_FALSE(autocloseScheduled(docked));

    // A move stops the countdown.
    clickEdgeTab(docked, "LeftTab");
    call(docked, "notActive");
    // Called after the countdown has begun; the 20000 that follow are twice the delay, so a timer
    // left running would have shut the panel.
    call(docked, "updateWindowLocation");
    clock.advance(20000);
    EXPECT_TRUE(isOpen(docked));

    // While the add-tab sheet shows, the panel stays as it is, and closes again once it is gone.
    part<QToolButton>(docked, "AddTabButton")->click();
    QDialog* sheet = Sheet::attachedSheet(windowOf(docked));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(call<bool>(docked, "panelOpen"));
    // The sheet's hold must beat a deactivation that comes while it shows. Otherwise the panel
    // would slide away with the question still attached.
    call(docked, "notActive");
    clock.advance(20000);
    EXPECT_TRUE(isOpen(docked));
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // Finds the cancelling button by its role and not its text, so a changed title does not break
    // the test.
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
            button->click();
    // Closing the sheet must drop the hold. If it stayed, the panel could not shut by itself
    // again, which the next steps check.
    EXPECT_FALSE(call<bool>(docked, "panelOpen"));
    call(docked, "notActive");
    clock.advance(10000);
    finishSlide(docked);
    EXPECT_FALSE(isOpen(docked));
}

TEST_F(MetalSkinTest, ADragOverTheShutStripOpensThePanelAndStartsTheCountdown)
{
    FakeClock clock;
    KavelDocument* dock = metalDock("Ferrule", {tabData("Apps")}, QVariantMap({{"location", "Left"}, {"openStatus", "NO"}}));
    EXPECT_FALSE(isOpen(dock));
    QMimeData mime;
    mime.setText("http://www.example.org/");
    QWidget* tab = part(dock, "RightTab");
    // Sent straight to the strip's tab: with the panel shut it is the part of the window a
    // dragging user can reach.
    QDragEnterEvent enter(tab->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tab, &enter);
    finishSlide(dock);
    EXPECT_TRUE(isOpen(dock));
    // An ignored enter event would stop Qt from sending the later move and drop events to this
    // widget.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(frame(dock).x(), 0);
    // The countdown starts although notActive was not called. Someone dragging from another
    // application has not activated this one, so no deactivation would come to shut the panel.
    EXPECT_TRUE(autocloseScheduled(dock));
    clock.advance(10000);
    finishSlide(dock);
    EXPECT_FALSE(isOpen(dock));
}

TEST_F(MetalSkinTest, StoredFramesOffEveryScreenOrIncompleteComeBackCentredAndFloating)
{
    const struct {
        const char* name;
        QVariantMap dictionary;
    } cases[] = {
        // A monitor unplugged where the panel was.
        {"off every screen", {{"x", 5000.0}, {"y", -4000.0}, {"width", 420.0}, {"height", 360.0}}},
        {"incomplete", {{"x", 40.0}, {"y", 40.0}, {"width", 420.0}}},
        {"not numbers", {{"x", "left"}, {"y", 40.0}, {"width", 420.0}, {"height", 360.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad frame is stored together with "Right" and "NO", so the checks below also show
        // that the old edge and shut state are given up along with the frame.
        KavelDocument* dock = metalDock("Nocturne", {tabData("Apps")},
                                        QVariantMap({{"location", "Right"}, {"openStatus", "NO"}, {"locationDictionary", c.dictionary}}));
        const QRectF f = frame(dock);
        // Equal to its own intersection with the screen, which means the whole panel is on it and
        // not just a corner.
        EXPECT_EQ(f.intersected(screen()), f);
        EXPECT_EQ(location(dock), "Float");
        EXPECT_TRUE(isOpen(dock));
        // Centred, give or take the fit of the window to its buttons.
        EXPECT_NEAR(f.center().x(), screen().center().x(), 40);
        EXPECT_NEAR(f.center().y(), screen().center().y(), 40);
        const QVariantMap stored = prefs(dock, "Nocturne").value("locationDictionary").toMap();
        // The repaired place is written back over the bad one, so the next opening does not start
        // from the unusable frame.
        EXPECT_TRUE(screen().contains(QPointF(stored.value("x").toDouble(), stored.value("y").toDouble())));
        EXPECT_EQ(prefs(dock, "Nocturne").value("location"), "Float");
        // Unlike a first build, this replaces something the file holds, so the dock counts as
        // changed.
        EXPECT_TRUE(dock->isDocumentEdited());
    }
}

TEST_F(MetalSkinTest, AStoredSizeBelowTheFloorIsRaisedTo300)
{
    KavelDocument* dock = metalDock("Nocturne", {tabData("Apps")},
                                    QVariantMap({{"location", "Float"}, {"openStatus", "YES"},
                                                 {"locationDictionary", QVariantMap({{"x", 100.0}, {"y", 120.0},
                                                                                     {"width", 250.0}, {"height", 250.0}})}}));
    // The panel was given 300 x 300 at (100, 120); fitting it to its buttons then moves only
    // its bottom-right corner.
    const QRectF f = frame(dock);
    EXPECT_EQ(f.x(), 100);
    // The top edge is 120 + 300. Had the stored 250 been used it would be 370, so this line is the
    // one that proves the floor.
    EXPECT_EQ(f.y() + f.height(), 420);
    // Compared with 250 and not 300, because fitting to the buttons comes after the floor is
    // applied and may change the size again.
    EXPECT_GT(f.width(), 250);
    EXPECT_GT(f.height(), 250);
    EXPECT_EQ(location(dock), "Float");
}

TEST_F(MetalSkinTest, ACornerResizesByWholeRowsAndColumnsOfButtonsWithAnOutline)
{
    KavelDocument* dock = metalDock("Nocturne");
    ViewController* apps = viewOf(dock, "Apps");
    ASSERT_NE(apps, nullptr);
    const QSizeF increment = apps->getPreferredResizeIncrement();
    // A zero increment would make every drag below a drag of nothing, and the checks would pass
    // without testing a resize.
    ASSERT_GT(increment.height(), 0);
    const QRectF before = frame(dock);
    QWidget* corner = part(dock, "ResizeLowerRight");
    const QPoint start = corner->rect().center();

    // Less than half an increment: nothing.
    QTest::mousePress(corner, Qt::LeftButton, {}, start);
    // With rows of 72 this is 35 points, just inside the half increment below which a drag is
    // ignored.
    QTest::mouseMove(corner, start + QPoint(0, int(increment.height() / 2) - 1));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, start + QPoint(0, int(increment.height() / 2) - 1));
    EXPECT_EQ(frame(dock), before);

    // Two and a half rows down: two rows, the top-left corner kept.
    const QPoint down = start + QPoint(0, int(increment.height() * 2.5));
    QTest::mousePress(corner, Qt::LeftButton, {}, start);
    QTest::mouseMove(corner, down);
    // The outline is a window of its own, so it is looked for among the top-level widgets while
    // the button is still down; visibility is checked because a hidden one may remain.
    QWidget* outline = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "RubberBandWindow" && top->isVisible())
            outline = top;
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->height(), int(before.height() + 2 * increment.height()));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, down);
    EXPECT_EQ(frame(dock).height(), before.height() + 2 * increment.height());
    // The top edge, y + height, stays put while y itself falls by the two rows.
    EXPECT_EQ(frame(dock).y() + frame(dock).height(), before.y() + before.height());
    EXPECT_EQ(frame(dock).x(), before.x());
    // Reads the outline after the release, so it must be hidden at that point and not already
    // deleted.
    EXPECT_FALSE(outline->isVisible());
    EXPECT_EQ(prefs(dock, "Nocturne").value("locationDictionary").toMap().value("height").toDouble(),
              frame(dock).height());

    // Far up: never below 300.
    const QPoint up = corner->rect().center() - QPoint(0, 2000);
    QTest::mousePress(corner, Qt::LeftButton, {}, corner->rect().center());
    QTest::mouseMove(corner, up);
    QTest::mouseRelease(corner, Qt::LeftButton, {}, up);
    EXPECT_GE(frame(dock).height(), 300);
    // Shrinking goes by whole rows too, so it stops at the last row that keeps 300 or more. The
    // height left over is less than one row above the floor.
    EXPECT_LT(frame(dock).height(), 300 + increment.height());
}

TEST_F(MetalSkinTest, TabButtonsShowTheTabsScrollByRowsAndFollowAddedTabs)
{
    QList<KavelViewDataPtr> tabs;
    for (int i = 1; i <= 14; ++i)
        tabs << tabData(QString("Tab %1").arg(i));
    KavelDocument* dock = metalDock("Carmine", tabs);
    ASSERT_EQ(tabButtons(dock).size(), 14);
    const int shown = call<int>(dock, "shownRows");
    // The scrolling checks need some rows shown and some not. If the font or panel size changed so
    // that all 14 fitted, the test should stop here and not fail further down.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 14);
    auto* top = part<QToolButton>(dock, "ScrollTopButton");
    auto* bottom = part<QToolButton>(dock, "ScrollBottomButton");
    EXPECT_FALSE(top->isEnabled());
    EXPECT_TRUE(bottom->isEnabled());
    // More clicks than there are rows, to show that the column stops at its end. With 5 rows shown
    // the first row ends at 14 - 5 = 9.
    for (int i = 0; i < 20; ++i)
        bottom->click();
    EXPECT_EQ(call<int>(dock, "firstShownRow"), 14 - shown);
    EXPECT_FALSE(bottom->isEnabled());
    EXPECT_TRUE(top->isEnabled());

    // A click on a button shows its tab.
    ButtonMatrix* matrix = part<ButtonMatrix>(dock, "TabButtonMatrix");
    const QRect last = matrix->cellFrame(13, 0);
    QTest::mouseClick(matrix, Qt::LeftButton, {}, last.center());
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Tab 14");
    // Its button, and only its, is titled in bold.
    EXPECT_TRUE(matrix->cellAt(13, 0)->font().value_or(QFont()).bold());
    // A cell without a font of its own counts as plain, which is why the default font stands in
    // for it.
    EXPECT_FALSE(matrix->cellAt(0, 0)->font().value_or(QFont()).bold());

    // Steps back from the end so that there is room to see the column move when a tab is added.
    top->click();
    const int before = call<int>(dock, "firstShownRow");
    skinOf(dock)->addTabData(tabData("Fresh"));
    EXPECT_EQ(tabButtons(dock).last(), "Fresh");
    // An added tab moves the column on by one row: with 5 rows shown, from 8 to 9.
    EXPECT_EQ(call<int>(dock, "firstShownRow"), before + 1);
    skinOf(dock)->deleteTabData(tabData("Tab 1"));
    EXPECT_EQ(tabButtons(dock).first(), "Tab 2");
    skinOf(dock)->updateTabOrder(tabData("Fresh"), 0);
    EXPECT_EQ(tabButtons(dock).first(), "Fresh");
}

TEST_F(MetalSkinTest, ADockInEachSkinIsSavedAndReopenedInAnotherWithItsTabsItemsAndPlace)
{
    for (int i = 0; i < kMetalSkins.size(); ++i) {
        const QString skin = kMetalSkins.at(i);
        // The last metal skin hands over to the standard one, so leaving the metal family is
        // covered as well.
        const QString next = i + 1 < kMetalSkins.size() ? kMetalSkins.at(i + 1) : QStringLiteral("KLStandard");
        SCOPED_TRACE(skin.toStdString() + " then " + next.toStdString());
        const QString path = home + "/" + skin + ".kldock";
        QRectF docked;
        {
            KavelDocument* dock = metalDock(skin, {tabData("Apps"), tabData("Mail")});
            viewOf(dock, "Apps")->addWebLink("http://www.example.org/", "example.org", true);
            viewOf(dock, "Mail")->addEmailLink("mailto:ann@example.org", "Ann", QString(), false, true);
            // Docked at the right and shut.
            const QRectF f = frame(dock);
            // Leaves the right edge 10 points short of the screen's, well within snapping
            // distance.
            dragBox(dock, QPoint(int(screen().width() - f.x() - f.width()) - 10, 0));
            ASSERT_EQ(location(dock), "Right");
            // Taken while the panel is open. The dock is then saved shut, and this frame is what
            // opening it again must restore.
            docked = frame(dock);
            clickEdgeTab(dock, "LeftTab");
            ASSERT_TRUE(dock->saveToFile(path, KavelDocument::kDocumentType));
            // The first dock must be gone before the file is opened again, so that nothing can be
            // carried over except through the file. The dock pointer is dead from here.
            documents.clear();
            flush();
        }
        {
            // Reopened in the same skin: where and as it was.
            auto reopened = std::make_unique<KavelDocument>(*host);
            ASSERT_TRUE(reopened->readFromFile(path));
            KavelDocument* dock = openDock(reopened->getWindowData());
            EXPECT_EQ(location(dock), "Right");
            EXPECT_FALSE(isOpen(dock));
            // Only the size can match yet, because the panel comes back shut and so lies
            // elsewhere.
            EXPECT_EQ(frame(dock).size(), docked.size());
            EXPECT_EQ(frame(dock).x(), screen().width() - 20);
            clickEdgeTab(dock, "LeftTab");
            EXPECT_EQ(frame(dock), docked);
            documents.clear();
            flush();
        }
        // Reads the file a second time, so the change of skin starts from what was saved and not
        // from data the reopened dock has handled.
        auto reopened = std::make_unique<KavelDocument>(*host);
        ASSERT_TRUE(reopened->readFromFile(path));
        KavelSkinDataPtr data = reopened->getWindowData();
        // Changes the skin and nothing else; tabs, items and the old skin's preferences stay in
        // the data.
        data->setType(next);
        KavelDocument* dock = openDock(data);
        EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Mail"}));
        // The link was added with the text "example.org"; its label loses the last extension.
        EXPECT_EQ(itemLabels(data->getTabData().at(0)), QStringList({"example"}));
        EXPECT_EQ(itemLabels(data->getTabData().at(1)), QStringList({"Ann"}));
        // The standard skin puts two tabs of its own after the dock's, and they are not part of
        // the data checked above.
        if (next == "KLStandard")
            EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Mail", "+", "info"}));
        else
            EXPECT_EQ(tabButtons(dock), QStringList({"Apps", "Mail"}));
        // The skin before keeps its own settings beside the new one's.
        EXPECT_EQ(prefs(dock, skin).value("location"), "Right");
        documents.clear();
        flush();
    }
}

TEST_F(MetalSkinTest, TheTitleFieldShowsTheDocumentsNameAndTheCloseSpotClosesTheWindow)
{
    KavelDocument* dock = metalDock("Nocturne");
    EXPECT_EQ(part<QLabel>(dock, "TitleField")->text(), "Untitled");
    // Save As names the panel at once, without the panel being clicked first.
    panels.fake->savePath = home + "/Work Things.kldock";
    ASSERT_TRUE(dock->saveDocumentAs());
    EXPECT_EQ(part<QLabel>(dock, "TitleField")->text(), "Work Things");
    // A second name shows that the title follows each save and not just the first one after
    // "Untitled".
    panels.fake->savePath = home + "/Other.kldock";
    ASSERT_TRUE(dock->saveDocumentAs());
    EXPECT_EQ(part<QLabel>(dock, "TitleField")->text(), "Other");
    // Closing may delete the window during flush(). The guarded pointer turns null then, and the
    // check accepts either a deleted or a hidden window.
    QPointer<QWidget> panel = windowOf(dock);
    part<QToolButton>(dock, "CloseButton")->click();
    flush();
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_TRUE(dock->windowControllers().isEmpty());
}

TEST_F(MetalSkinTest, TabButtonsMoveAndDeleteTabsByDraggingWhileThePanelStaysOut)
{
    FakeClock clock;
    KavelDocument* dock = metalDock("Nocturne", {tabData("A"), tabData("B"), tabData("C")},
                                    QVariantMap({{"location", "Right"}, {"openStatus", "YES"}}));
    ASSERT_TRUE(isOpen(dock));
    ButtonMatrix* matrix = tabMatrix(dock);

    // Onto another button of the same panel: the tab moves there and nothing is deleted.
    dropNextDragOn(matrix, buttonCentre(dock, 0));
    // Row 2 is C, dropped on row 0: A, B, C becomes C, A, B.
    dragTabButton(dock, 2);
    // The answer the source gets decides what happens to the dragged tab. Any other verdict here
    // would have the source ask about deleting a tab that was merely moved.
    EXPECT_EQ(verdict, "Don't Delete");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "A", "B"}));
    EXPECT_EQ(tabButtons(dock), QStringList({"C", "A", "B"}));
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "C");
    EXPECT_TRUE(dock->isDocumentEdited());

    // Let go on the button column's free part: the column keeps the tab.
    QWidget* box = part(dock, "ButtonMatrixBox");
    const QPoint belowButtons(box->width() / 2, matrix->geometry().bottom() + 10);
    // The drop needs free space under the buttons; if they filled the box, the point would lie
    // outside it.
    ASSERT_LT(belowButtons.y(), box->height());
    dropNextDragOn(box, belowButtons);
    dragTabButton(dock, 1);
    EXPECT_EQ(verdict, "Don't Delete");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "A", "B"}));

    // Off the window: asked first, and the docked panel stays out while the question is up.
    drags.session->onDrag = nullptr;
    dragTabButton(dock, 1);
    EXPECT_EQ(sheetMessage(dock), "Are you sure you wish to delete this tab?");
    EXPECT_TRUE(panelHeld(dock));
    call(dock, "notActive");
    // Twice the autoclose delay: with the question open, the panel must stay out however long the
    // user takes.
    clock.advance(20000);
    finishSlide(dock);
    EXPECT_TRUE(isOpen(dock));
    answerSheet(dock, "Cancel");
    EXPECT_FALSE(panelHeld(dock));
    // Cancelling must leave the order as it was too, not only the number of tabs.
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "A", "B"}));

    dragTabButton(dock, 1);
    // The same drag again, now confirmed. Row 1 is A, so C and B are left.
    answerSheet(dock, "OK");
    flush();
    EXPECT_FALSE(panelHeld(dock));
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "B"}));
    EXPECT_EQ(tabButtons(dock), QStringList({"C", "B"}));
    // Free again, the panel shuts when KavelDock loses the focus.
    call(dock, "notActive");
    clock.advance(10000);
    finishSlide(dock);
    EXPECT_FALSE(isOpen(dock));
}

TEST_F(MetalSkinTest, ItemsAndTabsDroppedOnTabButtonsGoToThatTab)
{
    const KavelItemDataPtr letter = fileItem(makeFile("letter.txt"));
    KavelViewDataPtr a = tabData("A");
    // The tab holds a copy while the letter itself is dragged, so the dragged item and the stored
    // one are separate objects with the same contents.
    a->getItemData().append(letter->copy());
    KavelDocument* dock = metalDock("Carmine", {a, tabData("B")});
    ButtonMatrix* source = matrixOf(dock, "A");
    ASSERT_NE(source, nullptr);
    // Belongs to no dock, so a drag starting from it looks to the skin like one from outside.
    QWidget elsewhere;

    // On its own tab's button an item stays; on another tab's button it moves there.
    dragObject(source, letter, "A", tabMatrix(dock), buttonCentre(dock, 0));
    EXPECT_EQ(verdict, "Don't Delete");
    dragObject(source, letter, "A", tabMatrix(dock), buttonCentre(dock, 1));
    // This verdict tells the source that the item now lives in another tab of the same dock and
    // that it should drop its own.
    EXPECT_EQ(verdict, "Local Delete");
    EXPECT_EQ(itemLabels(dock->getWindowData()->getTabData().at(1)), QStringList({"letter"}));

    // A tab from another dock is copied in as a new button at the end.
    dragObject(&elsewhere, tabData("Mail"), "Mail", tabMatrix(dock), buttonCentre(dock, 0));
    EXPECT_EQ(verdict, "Don't Delete");
    // Dropped on the first button, yet it lands at the end: the button under the mouse gives a
    // position only to the dock's own tabs.
    EXPECT_EQ(tabButtons(dock), QStringList({"A", "B", "Mail"}));
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B", "Mail"}));
}

TEST_F(MetalSkinTest, TheInfoTargetOpensEachSkinsOwnSheetsAndHoldsThePanelWhileTheyShow)
{
    struct Case
    {
        const char* skin;
        const char* skinSheet;
    };
    // The dock sheet's name follows no single pattern, as Ferrule's shows, so it is listed. The
    // tab and item sheets are the skin's name plus a fixed ending.
    const Case cases[] = {{"Nocturne", "NocturnePrefs"}, {"Azurel", "AzurelPrefs"}, {"Ferrule", "FerruleSkinPrefs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        const QString skin = c.skin;
        KavelViewDataPtr apps = tabData("Apps");
        apps->getItemData().append(fileItem(makeFile("letter.txt")));
        KavelDocument* dock = metalDock(skin, {apps, tabData("Mail")},
                                        QVariantMap({{"location", "Left"}, {"openStatus", "YES"}}));
        QWidget* info = part(dock, "InfoButtonView");
        QWidget elsewhere;
        const QPoint at = info->rect().center();

        // A tab dropped on the info target names the tab whose settings to show. It is not added,
        // which the tab labels checked at the end confirm.
        dragObject(&elsewhere, tabData("Mail"), "Mail", info, at);
        EXPECT_EQ(verdict, "Don't Delete");
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), skin + "ViewPrefs");
        EXPECT_EQ(sheet->findChild<QLineEdit*>("LabelField")->text(), "Mail");
        EXPECT_TRUE(panelHeld(dock));
        press(sheet, "Cancel");
        EXPECT_FALSE(panelHeld(dock));

        dragObject(matrixOf(dock, "Apps"), apps->getItemData().first(), "Apps", info, at);
        // Fetched again for each step, because the pointer before it belongs to a sheet that has
        // been dismissed.
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), skin + "ItemPrefs");
        EXPECT_TRUE(panelHeld(dock));
        press(sheet, "Cancel");
        EXPECT_FALSE(panelHeld(dock));

        QTest::mouseClick(part<QAbstractButton>(dock, "InfoButton"), Qt::LeftButton);
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), c.skinSheet);
        EXPECT_TRUE(panelHeld(dock));
        press(sheet, "Cancel");
        EXPECT_FALSE(panelHeld(dock));
        EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Mail"}));
        // Closes this skin's dock before the next is built; the pointers taken in this pass must
        // not be used afterwards.
        documents.clear();
        flush();
    }
}

TEST_F(MetalSkinTest, TheDockSheetsColourWellAndOkLayingTheEdgeTabOutAgain)
{
    FakeFilePanelInstaller files;
    KavelDocument* dock = metalDock("Saffra", {tabData("Apps")},
                                    QVariantMap({{"location", "Right"}, {"openStatus", "YES"}}));
    // Frame and tab place are kept from before the sheet, so that a layout run on OK that added
    // the strip a second time would show as a shift.
    const QRectF docked = frame(dock);
    const QRect tabPlace = placeOf(dock, "LeftTab");
    ASSERT_EQ(docked.x() + docked.width(), screen().width());

    // OK without changes leaves everything as it was.
    QTest::mouseClick(part<QAbstractButton>(dock, "InfoButton"), Qt::LeftButton);
    QDialog* sheet = sheetOf(dock);
    ASSERT_NE(sheet, nullptr);
    auto* well = sheet->findChild<ColorWell*>("ButtonMatrixColorWell");
    ASSERT_NE(well, nullptr);
    // Loaded, the sheet has the colour panel send to its well.
    ASSERT_NE(ColorPanel::shared().target(), nullptr);
    // Compared by class name because the class cannot be named here. Saffra's sheet is run by a
    // controller with Nocturne's name.
    EXPECT_STREQ(ColorPanel::shared().target()->metaObject()->className(), "NocturnePrefsController");
    press(sheet, "OK");
    EXPECT_FALSE(dock->isDocumentEdited());
    EXPECT_EQ(frame(dock), docked);
    EXPECT_EQ(placeOf(dock, "LeftTab"), tabPlace);
    EXPECT_FALSE(panelHeld(dock));

    // The well takes the panel's colour or a pattern; the dock keeps neither.
    QTest::mouseClick(part<QAbstractButton>(dock, "InfoButton"), Qt::LeftButton);
    sheet = sheetOf(dock);
    ASSERT_NE(sheet, nullptr);
    // The second click makes a new sheet, so the well has to be looked up again.
    well = sheet->findChild<ColorWell*>("ButtonMatrixColorWell");
    press(sheet, "ColorButton");
    ASSERT_TRUE(ColorPanel::shared().isVisible());
    // Set on the panel's dialog and read from the well, which checks the whole way from the colour
    // panel through its target to the sheet.
    ColorPanel::shared().dialog()->setCurrentColor(QColor(10, 120, 30));
    EXPECT_EQ(well->color(), QColor(10, 120, 30));
    const QString backgrounds = home + "/Library/KavelDock/Backgrounds";
    QDir().mkpath(backgrounds);
    QImage sand(8, 8, QImage::Format_ARGB32);
    sand.fill(QColor(200, 180, 120));
    ASSERT_TRUE(sand.save(backgrounds + "/Sand.bmp"));
    // The fake file panel returns this path at once, and keeps the folder and file types it was
    // asked for so that they can be checked.
    files.fake->answer = backgrounds + "/Sand.bmp";
    press(sheet, "PatternButton");
    EXPECT_EQ(files.fake->lastStartFolder, backgrounds);
    EXPECT_TRUE(files.fake->lastTypes.contains("GIF"));
    EXPECT_FALSE(files.fake->lastTypes.contains("png"));
    EXPECT_EQ(well->pattern().size(), QSize(8, 8));

    // A new spacing: every tab takes it, and the docked panel keeps its strip and edge tab.
    auto* spacing = sheet->findChild<QSlider*>("SpacingSlider");
    ASSERT_NE(spacing, nullptr);
    // Compared later with the slider's own value and not with the old one plus 4, so a slider that
    // stops at its maximum does not upset the check.
    spacing->setValue(spacing->value() + 4);
    press(sheet, "OK");
    EXPECT_FALSE(ColorPanel::shared().isVisible());
    EXPECT_FALSE(panelHeld(dock));
    EXPECT_TRUE(dock->isDocumentEdited());
    const KavelViewDataPtr apps = dock->getWindowData()->getTabData().first();
    EXPECT_EQ(apps->getSpacing().width(), spacing->value());
    EXPECT_EQ(location(dock), "Right");
    // New spacing may change the panel's width. Docked at the right it has to grow or shrink at
    // its left side, or a gap would open at the screen's edge.
    EXPECT_EQ(frame(dock).x() + frame(dock).width(), screen().width());
    const QRect tab = placeOf(dock, "LeftTab");
    // The strip is on the side facing the screen, so its tab starts at the window's left edge and
    // is centred over the new height.
    EXPECT_EQ(tab.left(), 0);
    EXPECT_NEAR(tab.center().y(), windowOf(dock)->height() / 2, 1);
    EXPECT_NE(apps->getTabColor(), QColor(10, 120, 30));

    // The tab font is the font of the tab buttons' titles; the shown tab's stays bold.
    QFont font = tabMatrix(dock)->font();
    font.setPointSize(font.pointSize() + 3);
    dock->getWindowData()->setTabViewLabelFont(font);
    skinOf(dock)->updateSkinData(dock->getWindowData());
    EXPECT_EQ(tabMatrix(dock)->font().pointSize(), font.pointSize());
    // The shown tab's cell carries a font of its own for the bold title. It does not follow the
    // matrix's font by itself, so its size has to be renewed with each font change.
    const std::optional<QFont> shown = tabMatrix(dock)->cellAt(0, 0)->font();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->bold());
    EXPECT_EQ(shown->pointSize(), font.pointSize());
    EXPECT_EQ(frame(dock).x() + frame(dock).width(), screen().width());
}

TEST_F(MetalSkinTest, TabsWearTheSkinsMetalUnlessTheUserGaveThemABackgroundOfTheirOwn)
{
    QImage picture(6, 6, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    KavelViewDataPtr plain = tabData("Plain");
    KavelViewDataPtr red = tabData("Red");
    red->setTabColor(Qt::red);
    KavelViewDataPtr chosen = tabData("Chosen");
    // A path marks the pattern as the user's choice. The tab called Worn gets the same picture
    // without a path, and that difference alone decides which of the two is replaced.
    chosen->setColorPath(home);
    chosen->setTabPattern(picture);
    // A tab that wore another skin's metal takes this one's.
    KavelViewDataPtr worn = tabData("Worn");
    worn->setTabPattern(picture);
    KavelDocument* dock = metalDock("Azurel", {plain, red, chosen, worn});

    // Read from the bundle and compared as pixels, so the test holds whatever the picture looks
    // like.
    const QImage metal(host->skins->skinPath("Azurel") + "/Contents/Resources/ButtonBackground.jpg");
    ASSERT_FALSE(metal.isNull());
    const QList<KavelViewDataPtr>& tabs = dock->getWindowData()->getTabData();
    EXPECT_EQ(tabs.at(0)->getTabPattern(), metal);
    EXPECT_EQ(tabs.at(1)->getTabColor(), QColor(Qt::red));
    // A colour of the user's keeps the metal off altogether; a pattern set beside it would cover
    // the red.
    EXPECT_TRUE(tabs.at(1)->getTabPattern().isNull());
    EXPECT_EQ(tabs.at(2)->getTabPattern(), picture);
    EXPECT_EQ(tabs.at(3)->getTabPattern(), metal);
    // The tab shown draws it.
    auto* view = qobject_cast<ButtonMatrixScrollView*>(tabItem(dock, "Plain")->view());
    ASSERT_NE(view, nullptr);
    // The data having the pattern is not enough: the view must paint with it, so the brush is
    // looked at too.
    EXPECT_EQ(view->backgroundBrush().textureImage(), metal);

    // A tab added from the add-tab sheet wears it too; wearing it is no change of the dock's.
    EXPECT_FALSE(dock->isDocumentEdited());
    part<QToolButton>(dock, "AddTabButton")->click();
    QDialog* sheet = sheetOf(dock);
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("TabLabelField")->setText("Fresh");
    press(sheet, "Add");
    EXPECT_EQ(tabButtons(dock).last(), "Fresh");
    EXPECT_EQ(dock->getWindowData()->getTabData().last()->getTabPattern(), metal);
}

// With METAL_SHOTS set to a folder (and a real display), screenshots of each skin floating and of
// Nocturne docked at the left, shut and open. The chooser pictures are cut from these.
TEST_F(MetalSkinTest, ScreenshotsWhenAskedFor)
{
    const QString shots = qEnvironmentVariable("METAL_SHOTS");
    // The offscreen platform has no root window to photograph, so the test is skipped there even
    // when a folder is given.
    if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "METAL_SHOTS names no folder or there is no display";
    QDir().mkpath(shots);
    auto shoot = [&](KavelDocument* dock, const QString& name, bool wholeScreen) {
        // Half a second of events in ten short waits, so that the window system has mapped and
        // painted the window before the picture is taken.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(50);
        }
        QStringList arguments = {"-window", "root"};
        if (!wholeScreen) {
            const QRect g = windowOf(dock)->frameGeometry();
            // Cut from a picture of the whole screen as width x height + x + y: a 420 x 360 window
            // at (100, 80) gives "420x360+100+80".
            arguments << "-crop" << QString("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
        }
        arguments << shots + "/" + name;
        // The result is the program's exit code, or a negative number when it crashes or cannot be
        // started, so a missing import command fails here.
        EXPECT_EQ(QProcess::execute("import", arguments), 0) << name.toStdString();
    };
    // Makes new tabs on each call, so docks do not share tab data and links added to one do not
    // turn up in the next.
    auto filledTabs = [&]() {
        QList<KavelViewDataPtr> tabs;
        for (const char* label : {"Apps", "Documents", "Mail", "Web", "Music"}) {
            KavelViewDataPtr tab = tabData(label);
            tabs << tab;
        }
        for (const char* name : {"Report.txt", "Budget.ods", "Letter.odt", "Notes.md", "Photo.png", "Plan.pdf"})
            tabs.first()->getItemData().append(fileItem(makeFile(name)));
        return tabs;
    };
    for (const QString& skin : kMetalSkins) {
        KavelDocument* dock = metalDock(skin, filledTabs());
        viewOf(dock, "Web")->addWebLink("http://www.example.org/", "example.org", true);
        // The picture is of the screen, so a window lying over the dock would be in it.
        windowOf(dock)->raise();
        shoot(dock, skin + "-floating.png", false);
        documents.clear();
        flush();
    }
    KavelDocument* dock = metalDock("Nocturne", filledTabs());
    const QRectF f = frame(dock);
    dragBox(dock, QPoint(-int(f.x()) + 30, 0));
    EXPECT_EQ(location(dock), "Left");
    // Docked pictures take the whole screen, since what they show is how the panel sits against
    // its edge.
    shoot(dock, "Nocturne-left-open.png", true);
    clickEdgeTab(dock, "RightTab");
    EXPECT_FALSE(isOpen(dock));
    shoot(dock, "Nocturne-left-shut.png", true);
    // Opens the panel again before the sheet is asked for, so the last picture shows both.
    clickEdgeTab(dock, "RightTab");
    QTest::mouseClick(part<QAbstractButton>(dock, "InfoButton"), Qt::LeftButton);
    ASSERT_NE(sheetOf(dock), nullptr);
    shoot(dock, "Nocturne-sheet.png", true);
    press(sheetOf(dock), "Cancel");
}

} // namespace
