/*
 * Checks that sheets opened on a dock fit a 1024×768 screen, for nine skins in turn. The fixture
 * holds the resized offscreen screen as a member, so it is in place before a test builds its first
 * dock. Each test makes one dock per skin, opens the skin, tab and item sheets through one table
 * of openers, and compares the rectangles of window, sheet, panels and buttons in screen
 * coordinates. The window's frame is noted before a sheet opens and must be the same after Cancel.
 * Events are flushed between each of these steps and the reading of geometry.
 */
#include "SkinTestSupport.h"

#include "ColorPanel.h"
#include "FontPanel.h"
#include "ScreenGeometry.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace {

const QStringList kAllSkins = {"KLStandard", "Quillon", "KLMiniDock", "KLDrawer", "Nocturne",
                               "Saffra",     "Carmine", "Azurel",     "Ferrule"};

// The offscreen screen at another size for as long as it lives; the one before comes back after.
class ScreenSize
{
public:
    // The offscreen plugin hands out its configuration functions by name as untyped pointers,
    // hence the casts. On any other platform the constructor returns early with m_set still null,
    // so isSet() answers false and the destructor has nothing to restore.
    ScreenSize(int width, int height)
    {
        m_native = QGuiApplication::platformNativeInterface();
        if (!m_native || QGuiApplication::platformName() != QLatin1String("offscreen"))
            return;
        m_get = reinterpret_cast<Getter>(m_native->nativeResourceForIntegration("configuration"));
        m_set = reinterpret_cast<Setter>(m_native->nativeResourceForIntegration("setConfiguration"));
        if (!m_get || !m_set)
            return;
        // Read before anything is changed, because the destructor puts this whole configuration
        // back.
        m_before = m_get(m_native);
        QJsonObject config = m_before;
        QJsonArray screens = config.value("screens").toArray();
        QJsonObject first = screens.at(0).toObject();
        first["width"] = width;
        first["height"] = height;
        // Qt's JSON types are values, so the object taken from the array is a copy. It has to go
        // back into the array, and the array into the config, or the old size would be applied
        // again. Other keys of the screen stay as they were.
        screens[0] = first;
        config["screens"] = screens;
        apply(config);
    }
    ~ScreenSize()
    {
        if (m_set)
            apply(m_before);
    }
    // Compares the size the primary screen really has, not the size asked for, so a call that had
    // no effect is noticed too. The tests assert this first, since their results mean nothing on a
    // screen of another size.
    bool isSet(int width, int height) const
    {
        return m_set && QGuiApplication::primaryScreen()->geometry().size() == QSize(width, height);
    }

private:
    using Getter = QJsonObject (*)(QPlatformNativeInterface*);
    using Setter = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    void apply(const QJsonObject& config)
    {
        m_set(config, m_native);
        // Handles the queued screen change at once, so QScreen already reports the new size when
        // apply() returns.
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    QPlatformNativeInterface* m_native = nullptr;
    Getter m_get = nullptr;
    // Also tells whether a resize was possible: isSet() and the destructor test it before anything
    // else.
    Setter m_set = nullptr;
    QJsonObject m_before;
};

// The item, tab and skin sheets of every skin on a 1024×768 screen: each hangs inside its window,
// below the title, the window lent the room while the sheet is up; the colour and font panels
// leave the sheet's buttons in sight.
class SkinSheetRoomTest : public SkinFixture
{
public:
    SkinSheetRoomTest() : screen(1024, 768) {}

    // The first tab gets one file item because the "item" opener takes that tab's first item. The
    // type is put into the data before the window controllers are made, so the window comes up in
    // the wanted skin. The document belongs to the documents list, and the returned pointer is
    // good only until close().
    KavelDocument* skinDock(const QString& skin)
    {
        KavelViewDataPtr tab = tabData("Apps");
        tab->getItemData().append(fileItem(makeFile("Budget report.txt")));
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData({tab, tabData("Documents")});
        data->setType(skin);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        flush();
        // The method is looked up and called by name because not every skin's controller has it.
        // It runs before any test reads geometry, so the window is measured in its final place.
        if (controllerOf(documents.back().get())->metaObject()->indexOfMethod("finishSlide()") >= 0)
            QMetaObject::invokeMethod(controllerOf(documents.back().get()), "finishSlide");
        flush();
        return documents.back().get();
    }
    // Run after each skin, so the next dock does not share the screen with the one before.
    void close()
    {
        documents.clear();
        flush();
    }
    static QRect area(QWidget* window) { return window->screen()->availableGeometry(); }

    // The sheet's name, for traces and for the Quillon case, and the call that opens it. Each call
    // gets the first tab and uses what it needs: "skin" ignores it, "tab" passes it on, "item"
    // takes its first item, so the tab must not be empty.
    struct Opener
    {
        const char* sheet;
        std::function<void(SkinController*, const KavelViewDataPtr&)> open;
    };
    static const QList<Opener>& openers()
    {
        static const QList<Opener> list = {
            {"skin", [](SkinController* skin, const KavelViewDataPtr&) { skin->openSkinDataPref(nullptr); }},
            {"tab", [](SkinController* skin, const KavelViewDataPtr& tab) { skin->openTabDataPref(tab); }},
            {"item",
             [](SkinController* skin, const KavelViewDataPtr& tab) { skin->openItemDataPref(tab->getItemData().first()); }},
        };
        return list;
    }

    // Where the sheet's OK and Cancel are on the screen.
    static QList<QRect> okAndCancel(QDialog* sheet)
    {
        // The buttons are found by their text and mapped to screen coordinates, the ones panel
        // frames use. The count of two makes a missing or renamed button fail here, where a
        // shorter list would let the overlap check pass with nothing to compare.
        QList<QRect> buttons;
        for (QPushButton* button : sheet->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
            if (button->text() == "OK" || button->text() == "Cancel")
                buttons << QRect(button->mapToGlobal(QPoint()), button->size());
        }
        EXPECT_EQ(buttons.size(), 2);
        return buttons;
    }

    ScreenSize screen;
};

TEST_F(SkinSheetRoomTest, EverySheetHangsInsideItsWindowWhichGetsItsSizeBackAfter)
{
    ASSERT_TRUE(screen.isSet(1024, 768)) << "the offscreen screen cannot be sized here";
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        QWidget* window = windowOf(dock);
        const KavelViewDataPtr tab = dock->getWindowData()->getTabData().first();
        for (const Opener& opener : openers()) {
            SCOPED_TRACE(opener.sheet);
            // Clears the change mark for each sheet, so the check at the end of the round speaks
            // of this sheet alone.
            dock->updateChangeCount(DocumentBase::ChangeCleared);
            const QRect before = window->frameGeometry();
            opener.open(skinOf(dock), tab);
            flush();
            QDialog* sheet = sheetOf(dock);
            ASSERT_NE(sheet, nullptr);
            // A missing FontButton is accepted in one case only: skin and sheet name joined must
            // give "Quillonskin". A shared sheet that lost its button fails on that comparison.
            if (!sheet->findChild<QPushButton*>("FontButton")) {
                // The quotation skin's own dock sheet, which is not one of the shared sheets.
                EXPECT_EQ(skin.toStdString() + opener.sheet, "Quillonskin");
                EXPECT_TRUE(window->frameGeometry().contains(sheet->frameGeometry()));
                press(sheet, "Cancel");
                flush();
                EXPECT_EQ(window->frameGeometry(), before);
                continue;
            }
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(frame.contains(sheet->frameGeometry()))
                << "sheet " << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " "
                << sheet->frameGeometry().width() << "x" << sheet->frameGeometry().height() << " in window " << frame.x()
                << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            // The frame includes the title bar and geometry() does not, so being inside the frame
            // is not enough: a sheet lying over the title would pass the check above and fails
            // here.
            EXPECT_GE(sheet->frameGeometry().top(), window->geometry().top()) << "the title stays in sight";
            // Only a frame that changed is held to the screen; an unchanged one is where the skin
            // itself put it.
            if (frame != before)
                EXPECT_TRUE(area(window).contains(frame)) << "the window grown for its sheet stays on the screen";
            press(sheet, "Cancel");
            flush();
            EXPECT_EQ(sheetOf(dock), nullptr);
            EXPECT_EQ(window->frameGeometry(), before) << "the window takes its own size and place back";
            EXPECT_FALSE(dock->isDocumentEdited()) << "the room lent to a sheet is no change of the dock";
        }
        close();
    }
}

// Where the screen has no room beside the window, the panels still leave the sheet's OK and
// Cancel uncovered, and stay on the screen.
TEST_F(SkinSheetRoomTest, TheColourAndFontPanelsLeaveTheSheetsButtonsInSight)
{
    ASSERT_TRUE(screen.isSet(1024, 768)) << "the offscreen screen cannot be sized here";
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        QWidget* window = windowOf(dock);
        // In the middle of the screen: no room on either side for the colour panel.
        if (skin == "KLStandard" || skin == "Quillon") {
            const QRect free = area(window);
            // On a 1024 wide area starting at 0 the centre is 511, so a window 300 wide goes to x
            // = 361, with 361 pixels free on its left and 363 on its right.
            window->move(free.center().x() - window->frameGeometry().width() / 2, free.top() + 60);
            flush();
        }
        const KavelViewDataPtr tab = dock->getWindowData()->getTabData().first();
        for (const Opener& opener : openers()) {
            SCOPED_TRACE(opener.sheet);
            const QRect before = window->frameGeometry();
            opener.open(skinOf(dock), tab);
            flush();
            QDialog* sheet = sheetOf(dock);
            ASSERT_NE(sheet, nullptr);
            // The dialog is given as a function, so it is fetched only after the button has been
            // pressed.
            struct Panel
            {
                const char* button;
                QWidget* (*dialog)();
            };
            QList<Panel> panels;
            // A sheet may have either button, both or neither. With neither, the loop below is
            // empty and only the window's return after Cancel is checked.
            if (sheet->findChild<QPushButton*>("FontButton"))
                panels.append({"FontButton", [] { return static_cast<QWidget*>(FontPanel::shared().dialog()); }});
            if (sheet->findChild<QPushButton*>("ColorButton"))
                panels.append({"ColorButton", [] { return static_cast<QWidget*>(ColorPanel::shared().dialog()); }});
            for (const Panel& panel : panels) {
                SCOPED_TRACE(panel.button);
                press(sheet, panel.button);
                flush();
                QWidget* shown = panel.dialog();
                ASSERT_TRUE(shown->isVisible());
                // Where the buttons are now: the window may have moved aside for the panel.
                const QList<QRect> buttons = okAndCancel(sheet);
                EXPECT_TRUE(area(window).contains(sheet->frameGeometry()));
                const QRect at = shown->frameGeometry();
                EXPECT_TRUE(area(window).contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
                for (const QRect& button : buttons)
                    EXPECT_FALSE(at.intersects(button))
                        << "panel " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " over a button at "
                        << button.x() << "," << button.y();
                // Both panels are shared by the whole program, so one left open would still be up
                // when the next panel or sheet is measured.
                shown->hide();
            }
            press(sheet, "Cancel");
            flush();
            EXPECT_EQ(window->frameGeometry(), before) << "the window comes back from where it made room";
        }
        close();
    }
}

} // namespace
