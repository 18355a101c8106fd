/*
 * Starts the keypad's shell on stored settings, works the preference panel or the controller, and
 * compares what the window shows, what the panel shows and what stored() reads back. Several tests
 * launch twice, ending the first shell with its block, so that the second start shows what the
 * settings kept. Others cover the support folder made at start, the switch between the two
 * layouts, and the end of the event loop when the main window closes.
 */
#include "ShellFixture.h"

#include "CommandGatherer.h"
#include "ControlState.h"
#include "FloatSlider.h"
#include "RadioMatrix.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>

namespace {

class WindowControllerTest : public ShellFixture {
protected:
    static QColor textColor(const QWidget* widget) { return widget->palette().color(QPalette::Text); }
    // A light is a label whose text colour tells on from off, and QLabel draws its text in the
    // WindowText role, not in Text.
    static QColor lightColor(const QLabel* light) { return light->palette().color(QPalette::WindowText); }
    static QColor background(const QWidget* widget) { return widget->palette().color(QPalette::Window); }
    static QColor standardBackground() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Window); }

    // Checks or unchecks floating as a person does, which applies at once.
    static void setFloating(Shell& shell, bool on)
    {
        QCheckBox* box = shell.panel->floatingBox();
        // A click toggles, so it is sent only when the state differs. It aims at the indicator on
        // the left, because a check box wider than its label does not react to clicks in the empty
        // part.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QString supportFolder() const { return home + "/Library/Application Support/Tallyo"; }
};

TEST_F(WindowControllerTest, FirstStartShowsAndStoresTheRegisteredDefaults)
{
    auto shell = launch();
    const KeypadControls& o = shell->window->controls();

    EXPECT_EQ(ControlState::state(shell->panel->floatingBox()), 0);
    // The slider holds 50 from the start but is disabled, and the window stays opaque, until
    // floating is on.
    EXPECT_FALSE(shell->panel->transparencySlider()->isEnabled());
    EXPECT_EQ(shell->panel->transparencySlider()->floatValue(), 50.0f);
    EXPECT_FALSE(shell->floats());
    EXPECT_EQ(shell->alpha(), 1.0);

    EXPECT_EQ(background(shell->window->textBack()), QColor(Qt::white));
    EXPECT_EQ(textColor(o.textBox), QColor(Qt::black));
    EXPECT_EQ(background(shell->window->contentView()), standardBackground());
    // The well shows the standard background too, although the stored window colour is clear black
    // (all components and WinA are 0).
    EXPECT_EQ(shell->panel->winColor()->color(), standardBackground());
    EXPECT_EQ(shell->panel->backColor()->color(), QColor(Qt::white));
    EXPECT_EQ(shell->panel->numColor()->color(), QColor(Qt::black));
    EXPECT_EQ(shell->panel->onColor()->color(), grey(0.5f));
    EXPECT_EQ(shell->panel->offColor()->color(), grey(0.76f));

    // The mode light is always on, the hyperbolic one is off at start.
    EXPECT_EQ(o.lightMode->text(), "Dec");
    EXPECT_EQ(lightColor(o.lightMode), grey(0.5f));
    EXPECT_EQ(lightColor(o.lightHyp), grey(0.76f));
    EXPECT_EQ(textColor(o.message), grey(0.5f));

    // The whole map is compared, so a missing key and an unexpected one both fail: three single
    // entries and five colours of three components make 18.
    QVariantMap expected{{"Floating", false}, {"Transparency", qint64(50)}, {"WinA", 0.0}};
    for (const QString component : {"R", "G", "B"}) {
        expected.insert("Back" + component, 1.0);
        expected.insert("Front" + component, 0.0);
        expected.insert("Win" + component, 0.0);
        expected.insert("On" + component, 0.5);
        // This is 0.76 held as a float and widened to a double; 0.5 and 1.0 are exact in both
        // types.
        expected.insert("Off" + component, 0.7599999904632568);
    }
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(QFileInfo(supportFolder()).isDir());
}

TEST_F(WindowControllerTest, AnExistingSupportFolderIsLeftAsItIs)
{
    ASSERT_TRUE(QDir().mkpath(supportFolder()));
    QFile script(supportFolder() + "/double.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("x 2\r");
    script.close();
    // Owner-only rights serve as a mark: a folder made anew or given standard rights would show
    // group or other bits below.
    QFile::setPermissions(supportFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto shell = launch();
    EXPECT_EQ(TestEnvironment::readFile(supportFolder() + "/double.txt"), "x 2\r");
    EXPECT_EQ(QFileInfo(supportFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(WindowControllerTest, ASupportFolderThatCannotBeMadeIsPassedOver)
{
    // A plain file where the parent folder should be.
    ASSERT_TRUE(QDir().mkpath(home + "/Library"));
    // A folder cannot be made beneath a plain file, so creating the support folder has to fail.
    QFile blocker(home + "/Library/Application Support");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto shell = launch();
    EXPECT_FALSE(QFileInfo::exists(supportFolder()));
    // The start went on past the failure and still stored its settings.
    EXPECT_EQ(stored().value("Transparency"), qint64(50));
}

TEST_F(WindowControllerTest, FloatingAndTransparencyActOnTheWindow)
{
    // Alpha is the transparency divided by 100 while floating, 73.6 giving 0.736, and 1.0
    // otherwise, whatever the slider holds.
    const struct {
        bool floating;
        float transparency;
        qreal alpha;
    } cases[] = {
        {true, 50, 0.5}, {false, 50, 1.0}, {true, 73.6f, 0.736}, {true, 0, 0.0}, {true, 100, 1.0}, {false, 10, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floating << " " << c.transparency);
        auto shell = launch();
        const QPoint position(120, 80);
        shell->window->move(position);
        shell->panel->transparencySlider()->setFloatValue(c.transparency);
        setFloating(*shell, c.floating);
        // Settings carry over from case to case, so the fourth and fifth start out floating and
        // setFloating() clicks nothing. There the new slider value takes effect through this
        // button.
        QTest::mouseClick(shell->panel->applyButton(), Qt::LeftButton);

        EXPECT_EQ(shell->floats(), c.floating);
        EXPECT_NEAR(shell->alpha(), c.alpha, 1e-6);
        EXPECT_EQ(shell->panel->transparencySlider()->isEnabled(), c.floating);
        // Qt hides a window whose flags are changed, so a switch made that way has to show it
        // again, and at its old place.
        EXPECT_TRUE(shell->window->isVisible());
        EXPECT_EQ(shell->window->pos(), position);
    }
}

TEST_F(WindowControllerTest, UncheckingFloatingDropsTheWindowAtOnce)
{
    auto shell = launch();
    setFloating(*shell, true);
    EXPECT_TRUE(shell->floats());
    EXPECT_TRUE(shell->panel->transparencySlider()->isEnabled());
    EXPECT_NEAR(shell->alpha(), 0.5, 1e-6);

    // Moving the slider is not enough to store the value; unchecking the box then applies both
    // settings together.
    shell->panel->transparencySlider()->setFloatValue(30);
    setFloating(*shell, false);
    EXPECT_FALSE(shell->floats());
    EXPECT_EQ(shell->alpha(), 1.0);
    EXPECT_FALSE(shell->panel->transparencySlider()->isEnabled());
    EXPECT_EQ(shell->panel->transparencySlider()->floatValue(), 30.0f);
    EXPECT_EQ(stored().value("Floating"), false);
    // The value is stored although it has no effect while the window does not float, so it is
    // there when floating comes back.
    EXPECT_EQ(stored().value("Transparency"), qint64(30));
}

TEST_F(WindowControllerTest, TransparencyIsStoredAsAWholeNumberForTheNextStart)
{
    {
        auto shell = launch();
        shell->panel->transparencySlider()->setFloatValue(73.6f);
        setFloating(*shell, true);
        // The running window uses the full 73.6, while the settings get 73. The next start
        // therefore shows 0.73, a slightly different alpha.
        EXPECT_NEAR(shell->alpha(), 0.736, 1e-6);
        EXPECT_EQ(stored().value("Transparency"), qint64(73));
        EXPECT_EQ(stored().value("Floating"), true);
    }
    auto next = launch();
    EXPECT_TRUE(next->floats());
    EXPECT_NEAR(next->alpha(), 0.73, 1e-6);
    EXPECT_EQ(ControlState::state(next->panel->floatingBox()), 1);
    EXPECT_TRUE(next->panel->transparencySlider()->isEnabled());
    EXPECT_EQ(next->panel->transparencySlider()->floatValue(), 73.0f);
}

TEST_F(WindowControllerTest, StoredTransparencyIsTruncatedTowardZero)
{
    auto shell = launch();
    const DeviceRgb white{1, 1, 1, 1};
    const struct {
        float transparency;
        qint64 stored;
    } cases[] = {{99.9f, 99}, {0.4f, 0}, {-2.5f, -2}, {50, 50}, {100, 100}};
    for (const auto& c : cases) {
        // Goes straight to the controller, so the value does not pass through the slider. 99.9
        // giving 99 rules out rounding, and -2.5 giving -2 rules out rounding down to -3.
        shell->controller.prefsFloat(true, c.transparency, white, white, white, white, white);
        EXPECT_EQ(stored().value("Transparency"), c.stored) << c.transparency;
    }
}

TEST_F(WindowControllerTest, SettingsWrittenByHandAreReadAtStart)
{
    {
        UserDefaults settings(domain);
        // Text in place of a boolean, as a person might write it; it has to be read as true.
        settings.setObject("Floating", "YES");
        settings.setInteger("Transparency", 30);
        settings.setDouble("BackR", 0);
        settings.setDouble("WinR", 1);
        settings.setDouble("WinA", 0.25);
    }
    auto shell = launch();
    EXPECT_TRUE(shell->floats());
    EXPECT_NEAR(shell->alpha(), 0.3, 1e-6);
    // Only the red part was written. Green and blue come from the registered default of 1, which
    // gives (0, 1, 1); in the same way the window colour takes 0 for its green and blue.
    EXPECT_EQ(background(shell->window->textBack()), QColor::fromRgbF(0, 1, 1));
    EXPECT_EQ(background(shell->window->contentView()), QColor::fromRgbF(1, 0, 0, 0.25));
    // The settings are written back in their own types.
    EXPECT_EQ(stored().value("Floating"), true);
}

TEST_F(WindowControllerTest, TheWindowColourShowsTheStandardBackgroundOnlyWhenClear)
{
    // Alpha 0 alone selects the standard background. Half-transparent red is shown as chosen and
    // not mixed with or replaced by the standard colour.
    const struct {
        QColor chosen;
        QColor shown;
    } cases[] = {
        {QColor(200, 0, 0, 0), standardBackground()},
        {QColor(200, 0, 0, 128), QColor(200, 0, 0, 128)},
        {QColor(0, 0, 200), QColor(0, 0, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.name(QColor::HexArgb).toStdString());
        {
            auto shell = launch();
            FakeColorChooser chooser;
            chooser.answer = c.chosen;
            // Stands in for the colour dialog: the click on the well gets this answer at once, and
            // the colour is applied without the Apply button.
            shell->panel->winColor()->setChooser(&chooser);
            QTest::mouseClick(shell->panel->winColor(), Qt::LeftButton);
            EXPECT_EQ(background(shell->window->contentView()), c.shown);
            EXPECT_EQ(shell->panel->winColor()->color(), c.shown);
            // What is stored is the chosen alpha, not that of the colour shown. For the clear red
            // it is 0 although the window shows the standard background, and that 0 makes the next
            // start show it again.
            EXPECT_NEAR(stored().value("WinA").toDouble(), c.chosen.alphaF(), 1e-6);
        }
        auto next = launch();
        EXPECT_EQ(background(next->window->contentView()), c.shown);
    }
}

TEST_F(WindowControllerTest, OnlyTheWindowColourKeepsItsAlphaForTheNextStart)
{
    const QColor translucent = QColor::fromRgbF(0, 0.5f, 1, 0.5f);
    {
        auto shell = launch();
        FakeColorChooser chooser;
        chooser.answer = translucent;
        shell->panel->backColor()->setChooser(&chooser);
        QTest::mouseClick(shell->panel->backColor(), Qt::LeftButton);
        // Within the run the alpha is kept; it gets lost on the way through the settings, which
        // have an alpha key for the window colour alone.
        EXPECT_EQ(background(shell->window->textBack()), translucent);
    }
    auto next = launch();
    QColor opaque = translucent;
    opaque.setAlphaF(1);
    EXPECT_EQ(background(next->window->textBack()), opaque);
}

TEST_F(WindowControllerTest, ApplyingUntouchedWellsKeepsTheStoredColoursExactly)
{
    auto shell = launch();
    const QVariantMap before = stored();
    QTest::mouseClick(shell->panel->applyButton(), Qt::LeftButton);
    // The window's well shows the standard background while WinA is stored as 0. Storing the shown
    // colour would fix the window to it. Components would also shift on the way through QColor,
    // which keeps 16 bits a channel and cannot hold 0.76 exactly.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(background(shell->window->contentView()), standardBackground());
}

TEST_F(WindowControllerTest, TwoLayoutSwitchesRestoreTheCompactLayoutExactly)
{
    struct Expected {
        QSize content;
        QPoint button; // top left, in the content view
        QSize textBack;
        QSize textBox;
        QSize messageBox;
    };
    // The layouts' button origins (188, 221) and (269, 221) count from the lower left of the
    // 264-point-high content; the button is 35 high.
    const Expected compact{{223, 264}, {188, 8}, {176, 35}, {176, 16}, {176, 13}};
    // Against the compact layout, the button moves right by 81 (269 - 188) and the boxes widen by
    // the same 81 (257 - 176), so the gap between them stays 12. The content widens by 254, and no
    // height changes.
    const Expected wide{{477, 264}, {269, 8}, {257, 35}, {257, 16}, {257, 13}};

    auto shell = launch();
    KeypadWindow& w = *shell->window;
    auto check = [&](const Expected& e, bool expanded) {
        EXPECT_EQ(w.contentView()->size(), e.content);
        EXPECT_EQ(w.button()->pos(), e.button);
        EXPECT_EQ(w.button()->height(), 35);
        EXPECT_EQ(w.textBack()->size(), e.textBack);
        EXPECT_EQ(w.controls().textBox->size(), e.textBox);
        EXPECT_EQ(w.messageBox()->size(), e.messageBox);
        EXPECT_EQ(shell->controller.isExpanded(), expanded);
        // The menu item's check mark has to follow the controller's state, also when the switch
        // did not come from the menu.
        EXPECT_EQ(w.growShrinkAction()->isChecked(), expanded);
    };
    {
        SCOPED_TRACE("at start");
        check(compact, false);
    }
    // Taken from the window itself rather than its content, so a change in what surrounds the
    // content would show as well.
    const int height = w.height();
    shell->controller.growShrink();
    {
        SCOPED_TRACE("wide");
        check(wide, true);
        EXPECT_EQ(w.height(), height);
    }
    shell->controller.growShrink();
    {
        SCOPED_TRACE("compact again");
        check(compact, false);
    }
}

TEST_F(WindowControllerTest, TheLayoutSwitchIsOnTheButtonAndInTheViewMenu)
{
    auto shell = launch();
    QTest::mouseClick(shell->window->growShrinkButton(), Qt::LeftButton);
    EXPECT_TRUE(shell->controller.isExpanded());
    EXPECT_EQ(shell->window->contentSize(), QSize(477, 264));
    // Undoes what the button did, which shows that both routes toggle one state.
    shell->window->growShrinkAction()->trigger();
    EXPECT_FALSE(shell->controller.isExpanded());
    EXPECT_EQ(shell->window->contentSize(), QSize(223, 264));
}

TEST_F(WindowControllerTest, ALayoutSwitchRelabelsTheLightsThenLetsTheEngineUpdateThem)
{
    auto shell = launch();
    const KeypadControls& o = shell->window->controls();
    // Leaves the starting mode "Dec", so that "Hex" after the switch can only come from the
    // engine's update and not from a label the layout brings back.
    QRadioButton* hex = o.modeMatrix->cellWithTag(2);
    QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(6, hex->height() / 2));
    // A light with no text is left alone by the engine; the layout switch brings its label back.
    o.lightList->clear();
    o.lightInv->clear();
    o.lightTrig->clear();

    shell->controller.growShrink();
    EXPECT_EQ(o.lightList->text(), "Batch");
    EXPECT_EQ(o.lightMode->text(), "Hex");
    EXPECT_EQ(o.lightSci->text(), "Sci");
    EXPECT_EQ(o.lightTrig->text(), "Deg");
    EXPECT_EQ(o.lightInv->text(), "Inv");
    EXPECT_EQ(o.lightHyp->text(), "Hyp");
    // Relabelling must not light a lamp: the inverse light has its text again but keeps the off
    // colour.
    EXPECT_EQ(lightColor(o.lightInv), grey(0.76f));
}

TEST_F(WindowControllerTest, ClosingTheMainWindowEndsTheEventLoop)
{
    auto shell = launch();
    // A second window stays open, so closing the main one does not leave the application without
    // windows.
    shell->panel->show();
    // Only the controller may end the loop here, not Qt's own last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    bool timedOut = false;
    QTimer safety;
    safety.setSingleShot(true);
    // Without this timer a close that ends nothing would leave exec() running for good; with it
    // the test fails after five seconds.
    QObject::connect(&safety, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    safety.start(5000);
    // Queued so that it runs inside exec(), since a quit() before the loop has started has no
    // effect.
    QTimer::singleShot(0, shell->window.get(), [&] { shell->window->close(); });
    QApplication::exec();
    // The setting belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(shell->window->isVisible());
}

} // namespace
