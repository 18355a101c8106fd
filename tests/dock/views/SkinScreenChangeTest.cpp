#include "SkinTestSupport.h"

#include "QuillonWindowController.h"
#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <qpa/qwindowsysteminterface.h>

namespace {

// The screen as a display change leaves it: its size and free area change, and KavelDock passes
// the change on to the first window controller of every dock.
class SkinScreenChangeTest : public SkinFixture
{
public:
    SkinScreenChangeTest() : m_original(screen()->geometry()), m_originalArea(screen()->availableGeometry())
    {
        setScreen(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000));
    }
    ~SkinScreenChangeTest() override
    {
        documents.clear();
        flush();
        setScreen(m_original, m_originalArea);
    }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }
    static void setScreen(const QRect& geometry, const QRect& area)
    {
        QWindowSystemInterface::handleScreenGeometryChange(screen(), geometry, area);
        QWindowSystemInterface::flushWindowSystemEvents();
        ASSERT_EQ(screen()->availableGeometry(), area);
    }
    // The screen shrinks to 1024×768 with a bar of 30 at its top, and every dock hears of it.
    void shrinkScreen()
    {
        setScreen(QRect(0, 0, 1024, 768), kShrunkArea);
        for (const auto& document : documents)
            asSkin(skinOf(document.get()))->resetWindowLocation();
        flush();
    }

    KavelDocument* dockOf(const QString& skin, const QVariantMap& prefs = {})
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData({tabData("Apps"), tabData("Mail")});
        data->setType(skin);
        if (!prefs.isEmpty())
            data->addSkinPrefsData(skin, prefs);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        flush();
        finishSlide(documents.back().get());
        return documents.back().get();
    }
    static void finishSlide(KavelDocument* dock)
    {
        QObject* controller = controllerOf(dock);
        if (controller->metaObject()->indexOfMethod("finishSlide()") >= 0)
            QMetaObject::invokeMethod(controller, "finishSlide", Qt::DirectConnection);
    }
    static QuillonWindowController* quillonOf(KavelDocument* dock)
    {
        QObject* controller = controllerOf(dock);
        EXPECT_STREQ(controller->metaObject()->className(), "QuillonWindowController");
        return static_cast<QuillonWindowController*>(controller);
    }

    static inline const QRect kShrunkArea{0, 30, 1024, 738};

private:
    QRect m_original;
    QRect m_originalArea;
};

std::string describe(const QRect& frame)
{
    return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "×"
        + std::to_string(frame.height());
}

// A dock near the far corner of a large screen is back inside when the screen shrinks and a bar
// takes its top: the standard skin, a floating metal panel, and Quillon with its companion.
TEST_F(SkinScreenChangeTest, EveryDockComesBackInsideWhenTheScreenShrinks)
{
    const struct
    {
        const char* skin;
        QVariantMap prefs;
    } cases[] = {
        {"KLStandard", {}},
        {"Nocturne", {}},
        {"Quillon", {{"location", "Right"}, {"floatX", "Float"}, {"defaultQuotes", "YES"}}},
        {"Quillon", {{"location", "Left"}, {"floatX", "Float"}, {"defaultQuotes", "YES"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin + (" " + c.prefs.value("location").toString()).toStdString());
        KavelDocument* dock = dockOf(c.skin, c.prefs);
        QWidget* window = windowOf(dock);
        QWidget* companion = c.prefs.isEmpty() ? nullptr : quillonOf(dock)->companionWindow();
        // Where a user left it: inside the large screen, near its lower right corner (Quillon's
        // dock goes where its companion takes it).
        const QRect pair = companion ? window->frameGeometry().united(companion->frameGeometry()) : window->frameGeometry();
        QWidget* moved = companion ? companion : window;
        moved->move(moved->pos() + QPoint(1600 - 40, 1000 - 40) - pair.bottomRight());
        flush();
        ASSERT_TRUE(screen()->availableGeometry().contains(window->frameGeometry())) << describe(window->frameGeometry());

        shrinkScreen();
        EXPECT_TRUE(kShrunkArea.contains(window->frameGeometry())) << describe(window->frameGeometry());
        if (companion) {
            EXPECT_TRUE(kShrunkArea.contains(companion->frameGeometry())) << describe(companion->frameGeometry());
            // Still beside each other.
            EXPECT_FALSE(companion->frameGeometry().intersects(window->frameGeometry()));
            EXPECT_EQ(ScreenGeometry::frame(window).y() + ScreenGeometry::frame(window).height(),
                      ScreenGeometry::frame(companion).y() + QuillonWindowController::kTopOffsetY);
        }
        documents.clear();
        flush();
        setScreen(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000));
    }
}

// A floating drawer column comes inside too (a docked one keeps to its edge by its own rule).
TEST_F(SkinScreenChangeTest, AFloatingDrawerColumnComesInside)
{
    KavelDocument* dock = dockOf("KLDrawer", {{"location", "FloatRight"}});
    QWidget* window = windowOf(dock);
    window->move(1200, 1000 - 40 - window->frameGeometry().height());
    flush();
    ASSERT_TRUE(screen()->availableGeometry().contains(window->frameGeometry())) << describe(window->frameGeometry());

    shrinkScreen();
    EXPECT_TRUE(kShrunkArea.contains(window->frameGeometry())) << describe(window->frameGeometry());
}

// A metal panel docked at the right edge keeps to that edge when the screen shrinks, open or
// slid shut to its strip.
TEST_F(SkinScreenChangeTest, AnEdgePanelKeepsToItsEdge)
{
    for (const char* status : {"YES", "NO"}) {
        SCOPED_TRACE(status);
        KavelDocument* dock = dockOf("Azurel", {{"location", "Right"}, {"openStatus", status}});
        QWidget* window = windowOf(dock);
        const QRect before = window->frameGeometry();
        ASSERT_EQ(before.x() + (QByteArray(status) == "YES" ? before.width() : 20), 1600) << describe(before);
        shrinkScreen();
        const QRect after = window->frameGeometry();
        EXPECT_EQ(after.x() + (QByteArray(status) == "YES" ? after.width() : 20), 1024) << describe(after);
        EXPECT_TRUE(kShrunkArea.contains(QRect(after.x(), after.y(), qMin(after.width(), 1024 - after.x()), after.height())))
            << describe(after);
        documents.clear();
        flush();
        setScreen(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000));
    }
}

// Dragged towards a screen edge, the companion takes the dock along only as far as the edge: the
// pair stops there, the dock beside its companion as before.
TEST_F(SkinScreenChangeTest, TheCompanionDraggedToAnEdgeKeepsTheDockOnTheScreen)
{
    for (const char* side : {"Right", "Left"}) {
        SCOPED_TRACE(side);
        KavelDocument* dock = dockOf("Quillon", {{"location", side}, {"floatX", "Float"}, {"defaultQuotes", "YES"}});
        QWidget* window = windowOf(dock);
        QWidget* companion = quillonOf(dock)->companionWindow();
        QWidget* parchment = companion->findChild<QWidget*>("QuillonImageView");
        ASSERT_NE(parchment, nullptr);
        const QRect area = screen()->availableGeometry();
        // Towards the edge the dock hangs on, by far more than there is room.
        const int dx = QByteArray(side) == "Right" ? 1500 : -1500;
        const QPoint start(120, 200);
        QTest::mousePress(parchment, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(parchment, parchment->mapFromGlobal(parchment->mapToGlobal(start) + QPoint(dx / 10, 0)));
        QTest::mouseRelease(parchment, Qt::LeftButton, {}, start);
        flush();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << describe(window->frameGeometry());
        EXPECT_TRUE(area.contains(companion->frameGeometry())) << describe(companion->frameGeometry());
        const QRect pair = window->frameGeometry().united(companion->frameGeometry());
        EXPECT_EQ(QByteArray(side) == "Right" ? pair.right() : pair.left(),
                  QByteArray(side) == "Right" ? area.right() : area.left());
        EXPECT_FALSE(companion->frameGeometry().intersects(window->frameGeometry()));
        documents.clear();
        flush();
    }
}

// A pair wider than the screen: the dock narrows until it and its companion fit.
TEST_F(SkinScreenChangeTest, APairWiderThanTheScreenNarrowsTheDock)
{
    KavelDocument* dock = dockOf("Quillon", {{"location", "Right"}, {"floatX", "Float"}, {"defaultQuotes", "YES"}});
    QWidget* window = windowOf(dock);
    QWidget* companion = quillonOf(dock)->companionWindow();
    window->resize(900, window->height());
    flush();
    shrinkScreen();
    EXPECT_TRUE(kShrunkArea.contains(window->frameGeometry())) << describe(window->frameGeometry());
    EXPECT_TRUE(kShrunkArea.contains(companion->frameGeometry())) << describe(companion->frameGeometry());
    EXPECT_FALSE(companion->frameGeometry().intersects(window->frameGeometry()));
}

} // namespace
