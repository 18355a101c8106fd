/*
 * Checks where drawers and windows land around the keypad, in two ways. Some tests run the whole
 * application, move the keypad, trigger its actions and compare the real window frames. Others
 * call WindowPlacement::freePlace with made-up rectangles, so their expected values do not depend
 * on the screen in use. One table of keypad positions feeds a test of each sort. In the
 * application tests the keypad has to be moved before its frame is read and before anything is
 * opened, because the later checks measure against that frame.
 */
#include "ConstantsWindow.h"
#include "Drawer.h"
#include "KeypadWindow.h"
#include "PreferencesPanel.h"
#include "ScriptingThingie.h"
#include "TallyoApplication.h"
#include "TestEnvironment.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Returns null when no action carries exactly this title.
QAction* viewItem(KeypadWindow* window, const QString& title)
{
    for (QAction* action : window->viewMenu()->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Writes a frame as position and size for failure messages: QRect(0, 290, 320, 360) becomes 0,290
// 320x360.
std::string text(const QRect& frame)
{
    return QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).toStdString();
}

// Where the keypad stands: against each edge of the screen, in a corner and in the middle.
struct KeypadPosition {
    const char* what;
    QPoint (*at)(const QRect& screen, const QSize& keypad);
};

// QRect's right and bottom are the last pixels inside it, so 1 is added before the keypad's size
// is taken off. On a 1024x768 screen at 0,0 a 223x290 keypad goes to x = 1023 + 1 - 223 = 801 at
// the right edge and y = 767 + 1 - 290 = 478 at the bottom.
const KeypadPosition keypadPositions[] = {
    {"middle", [](const QRect& s, const QSize& k) { return s.center() - QPoint(k.width() / 2, k.height() / 2); }},
    {"left edge", [](const QRect& s, const QSize& k) { return QPoint(s.left(), s.center().y() - k.height() / 2); }},
    {"right edge",
     [](const QRect& s, const QSize& k) { return QPoint(s.right() + 1 - k.width(), s.center().y() - k.height() / 2); }},
    {"top edge", [](const QRect& s, const QSize& k) { return QPoint(s.center().x() - k.width() / 2, s.top()); }},
    {"bottom edge",
     [](const QRect& s, const QSize& k) { return QPoint(s.center().x() - k.width() / 2, s.bottom() + 1 - k.height()); }},
    {"top left corner", [](const QRect& s, const QSize&) { return s.topLeft(); }},
    {"bottom right corner",
     [](const QRect& s, const QSize& k) { return s.bottomRight() + QPoint(1, 1) - QPoint(k.width(), k.height()); }},
};

} // namespace

// The list and the tape drawers, opened in either order wherever the keypad stands, neither cover
// each other nor the keypad nor leave the screen; with the wide layout too.
TEST(TallyoWindowPlacement, TheListAndTapeDrawersNeverCoverEachOtherOrLeaveTheScreen)
{
    TestEnvironment::freshHome();
    TallyoApplication app;
    app.start();
    KeypadWindow* keypad = app.window();
    QAction* list = viewItem(keypad, QStringLiteral("List"));
    ASSERT_NE(list, nullptr);
    const QRect screen = keypad->screen()->availableGeometry();
    Drawer* drawers[] = {keypad->leftDrawer(), keypad->rightDrawer()};
    for (bool wide : {false, true}) {
        // Triggered once, on the second pass, after which the layout stays wide for the remaining
        // rounds.
        if (wide)
            keypad->growShrinkAction()->trigger();
        for (const KeypadPosition& position : keypadPositions) {
            for (bool listFirst : {true, false}) {
                SCOPED_TRACE(testing::Message() << position.what << (listFirst ? ", list first" : ", tape first")
                                                << (wide ? ", wide" : ""));
                // The size is read afresh because the wide layout changes it, and it includes the
                // window frame, as does the point given to move().
                keypad->move(position.at(screen, keypad->frameGeometry().size()));
                const QRect frame = keypad->frameGeometry();
                // If the keypad itself did not fit, the drawer checks below would prove nothing.
                ASSERT_TRUE(screen.contains(frame)) << text(frame);
                if (listFirst) {
                    list->trigger();
                    keypad->tapeAction()->trigger();
                } else {
                    keypad->tapeAction()->trigger();
                    list->trigger();
                }
                ASSERT_TRUE(keypad->leftDrawer()->isOpen() && keypad->rightDrawer()->isOpen());
                const QRect listFrame = keypad->leftDrawer()->drawerWindow()->frameGeometry();
                const QRect tapeFrame = keypad->rightDrawer()->drawerWindow()->frameGeometry();
                EXPECT_FALSE(listFrame.intersects(tapeFrame)) << "list " << text(listFrame) << ", tape " << text(tapeFrame);
                for (const QRect& drawer : {listFrame, tapeFrame}) {
                    EXPECT_FALSE(drawer.intersects(frame)) << text(drawer) << " covers the keypad " << text(frame);
                    EXPECT_TRUE(screen.contains(drawer)) << text(drawer) << " leaves the screen " << text(screen);
                }
                // The list action toggles its drawer, so without this the next round would start
                // by closing what it means to open.
                for (Drawer* drawer : drawers)
                    drawer->close();
            }
        }
    }
}

// Frames inside the area, clear of the anchor and of what is taken, wherever there is room.
TEST(TallyoWindowPlacement, AFreePlaceIsBesideTheAnchorAndClearOfWhatIsTaken)
{
    const QRect area(0, 0, 1024, 768);
    const QRect keypad(0, 0, 223, 290);
    struct Case {
        const char* what;
        QSize frame;
        QRect anchor;
        QList<QRect> taken;
        // In the first case the window goes under the keypad, from y = 290 to 650. In the second
        // the drawers end at x = 743, leaving 281 pixels, too few for a width of 320. Under a
        // keypad at the right edge it lines up with the screen's side at 1024 - 320 = 704. Above
        // the corner keypad it starts at 478 - 360 = 118, and the pushed-up one at 768 - 360 =
        // 408.
        QRect expected;
    } cases[] = {
        {"beside the keypad, leaving the most room", QSize(320, 360), keypad, {}, QRect(0, 290, 320, 360)},
        {"below, when drawers fill its right", QSize(320, 360), keypad,
         {QRect(223, 0, 250, 290), QRect(473, 0, 270, 290)}, QRect(0, 290, 320, 360)},
        {"under a keypad at the right edge, along the screen's side", QSize(320, 360), QRect(801, 100, 223, 290), {},
         QRect(704, 390, 320, 360)},
        {"above a keypad at the bottom right corner", QSize(320, 360), QRect(801, 478, 223, 290), {},
         QRect(704, 118, 320, 360)},
        {"pushed up to stay on the screen", QSize(320, 360), QRect(400, 600, 223, 168), {},
         QRect(623, 408, 320, 360)},
        {"no room clear of everything: over a drawer rather than the keypad", QSize(600, 700),
         QRect(300, 0, 223, 290), {QRect(523, 0, 250, 290)}, QRect(424, 68, 600, 700)},
        {"larger than the screen: its top left on it", QSize(1200, 900), keypad, {}, QRect(0, 0, 1200, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement::freePlace(c.frame, c.anchor, c.taken, area), c.expected);
    }
}

// The three windows opened one after another on a small screen, each beside the keypad and its two
// open drawers, cover none of them nor each other and stay on it wherever there is room for that
// (in the corners and along the top and bottom); elsewhere they still keep off the keypad.
TEST(TallyoWindowPlacement, ThreeWindowsOneAfterAnotherFindRoomBesideTheKeypadAndItsDrawers)
{
    const QRect area(0, 0, 1024, 768);
    const QSize keypad(223, 290);
    const int listDepth = 250;
    const int tapeDepth = 270;
    const QSize windows[] = {QSize(320, 360), QSize(320, 360), QSize(340, 330)};
    for (const KeypadPosition& position : keypadPositions) {
        SCOPED_TRACE(position.what);
        const QRect anchor(position.at(area, keypad), keypad);
        // The drawers as they open there: the list left where it fits, the tape beyond it otherwise.
        QList<QRect> taken;
        // In the middle position 400 pixels are free on the left and 1023 - 622 = 401 on the
        // right, so there is a drawer on each side. At the left edge none are free on the left, so
        // the list starts at x = 223 and the tape at 473. At the right edge the list starts at 551
        // and the tape at 281.
        const bool roomLeft = anchor.left() - area.left() >= listDepth;
        const bool roomRight = area.right() - anchor.right() >= tapeDepth;
        if (roomLeft && roomRight)
            taken << QRect(anchor.left() - listDepth, anchor.top(), listDepth, keypad.height())
                  << QRect(anchor.right() + 1, anchor.top(), tapeDepth, keypad.height());
        else if (roomLeft)
            taken << QRect(anchor.left() - listDepth, anchor.top(), listDepth, keypad.height())
                  << QRect(anchor.left() - listDepth - tapeDepth, anchor.top(), tapeDepth, keypad.height());
        else
            taken << QRect(anchor.right() + 1, anchor.top(), listDepth, keypad.height())
                  << QRect(anchor.right() + 1 + listDepth, anchor.top(), tapeDepth, keypad.height());
        // A keypad against the top or bottom leaves 768 - 290 = 478 pixels on its other side,
        // enough for windows up to 360 tall. Halfway down it leaves 238 above and 240 below, and
        // the drawers leave less than 320 at the sides, so overlapping a drawer or an earlier
        // window is allowed there.
        const bool room = anchor.top() == area.top() || anchor.bottom() == area.bottom();
        for (const QSize& window : windows) {
            const QRect place = WindowPlacement::freePlace(window, anchor, taken, area);
            EXPECT_TRUE(area.contains(place)) << text(place);
            EXPECT_FALSE(place.intersects(anchor)) << text(place) << " covers the keypad";
            for (const QRect& other : std::as_const(taken))
                EXPECT_TRUE(!room || !place.intersects(other)) << text(place) << " covers " << text(other);
            // The window just placed becomes an obstacle for the next one.
            taken << place;
        }
    }
}

// Opened from the View menu, the table and script windows and the preferences panel come up beside
// the keypad, clear of it and its drawer, on the screen; one already showing stays where it is.
TEST(TallyoWindowPlacement, WindowsOpenBesideTheKeypadNotOverIt)
{
    TestEnvironment::freshHome();
    TallyoApplication app;
    app.start();
    KeypadWindow* keypad = app.window();
    const QRect screen = keypad->screen()->availableGeometry();
    keypad->move(screen.topLeft());
    keypad->tapeAction()->trigger();
    // Both frames are read once the tape is open, since the windows opened below are checked
    // against these values.
    const QRect keypadFrame = keypad->frameGeometry();
    const QRect tapeFrame = keypad->rightDrawer()->drawerWindow()->frameGeometry();

    struct Case {
        const char* item;
        QWidget* (*window)(TallyoApplication&);
    } cases[] = {
        {"Constants", [](TallyoApplication& a) -> QWidget* { return a.constantsWindow(); }},
        {"Script", [](TallyoApplication& a) -> QWidget* { return a.scriptWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        viewItem(keypad, QString::fromLatin1(c.item))->trigger();
        QWidget* window = c.window(app);
        ASSERT_TRUE(window->isVisible());
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << text(frame) << " on " << text(screen);
        for (const QRect& other : {keypadFrame, tapeFrame})
            EXPECT_FALSE(frame.intersects(other)) << text(frame) << " covers " << text(other);
    }
    keypad->preferencesAction()->trigger();
    QWidget* panel = app.preferencesPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->frameGeometry().intersects(keypadFrame)) << text(panel->frameGeometry());
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));

    QWidget* constants = app.constantsWindow();
    // Shifting the window off the place it was given makes a second placement show up as a change.
    // The position is read back rather than computed because the window system may adjust the
    // move.
    constants->move(constants->pos() + QPoint(5, 5));
    const QPoint moved = constants->pos();
    viewItem(keypad, QStringLiteral("Constants"))->trigger();
    EXPECT_EQ(constants->pos(), moved);
}
