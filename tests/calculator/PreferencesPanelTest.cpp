/*
 * Checks that the preferences panel changes the keypad window and the stored settings at the right
 * moment. A checkbox click, a colour choice and a slider release take effect at once, while values
 * set from code wait for Apply, OK or Return. Most tests launch a complete shell and read the
 * result from the window itself or through stored(). The last test builds the window and
 * controller by hand, to compare a panel made on demand with one made at launch over the same
 * settings domain.
 */
#include "ShellFixture.h"

#include "CommandGatherer.h"
#include "ControlState.h"
#include "FloatSlider.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>

namespace {

using PreferencesPanelTest = ShellFixture;

TEST_F(PreferencesPanelTest, OkAppliesAndHidesThePanelApplyLeavesItOpen)
{
    const struct {
        const char* button;
        bool panelStaysOpen;
    } cases[] = {{"Apply", true}, {"OK", false}};
    // Both buttons must apply the same values; they differ in whether the panel remains visible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto shell = launch();
        shell->window->preferencesAction()->trigger();
        ASSERT_TRUE(shell->panel->isVisible());
        // Set without their own actions, so only the button applies them.
        ControlState::setState(shell->panel->floatingBox(), 1);
        shell->panel->transparencySlider()->setFloatValue(40);

        QPushButton* button = QString(c.button) == "OK" ? shell->panel->okButton() : shell->panel->applyButton();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(shell->floats());
        // The slider counts in percent, so 40 becomes a window opacity of 0.4.
        EXPECT_NEAR(shell->alpha(), 0.4, 1e-6);
        EXPECT_EQ(shell->panel->isVisible(), c.panelStaysOpen);
        EXPECT_TRUE(shell->window->isVisible());
    }
}

TEST_F(PreferencesPanelTest, AChosenColourIsAppliedAndStoredAtOnce)
{
    using Getter = std::function<QColor(const Shell&)>;
    const QColor chosen(30, 60, 90);
    const struct {
        const char* name;
        // A pointer to the getter, not to a well, because a new shell and panel are made for each
        // case.
        ColorWell* (PreferencesPanel::*well)() const;
        // Prefix of the stored names: Back becomes BackR, BackG and BackB.
        const char* key;
        // Reads the colour back from the widget that uses it, so a well that changes without
        // repainting the keypad fails.
        Getter shown;
    } cases[] = {
        {"display background", &PreferencesPanel::backColor, "Back",
         [](const Shell& s) { return s.window->textBack()->palette().color(QPalette::Window); }},
        {"display text", &PreferencesPanel::numColor, "Front",
         [](const Shell& s) { return s.window->controls().textBox->palette().color(QPalette::Text); }},
        {"window", &PreferencesPanel::winColor, "Win",
         [](const Shell& s) { return s.window->contentView()->palette().color(QPalette::Window); }},
        {"light on", &PreferencesPanel::onColor, "On",
         [](const Shell& s) { return s.window->controls().lightMode->palette().color(QPalette::WindowText); }},
        {"light off", &PreferencesPanel::offColor, "Off",
         [](const Shell& s) { return s.window->controls().lightHyp->palette().color(QPalette::WindowText); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shell = launch();
        // The outer parentheses are required: a call binds tighter than ->*.
        ColorWell* well = (shell->panel->*c.well)();
        FakeColorChooser chooser;
        chooser.answer = chosen;
        well->setChooser(&chooser);
        QTest::mouseClick(well, Qt::LeftButton);

        EXPECT_EQ(chooser.asked, 1);
        EXPECT_EQ(c.shown(*shell), chosen);
        EXPECT_EQ(well->color(), chosen);
        const QVariantMap settings = stored();
        // Components are stored as fractions of 255, so a red of 30 is kept as about 0.1176.
        EXPECT_NEAR(settings.value(QString(c.key) + "R").toDouble(), 30 / 255.0, 1e-6);
        EXPECT_NEAR(settings.value(QString(c.key) + "G").toDouble(), 60 / 255.0, 1e-6);
        EXPECT_NEAR(settings.value(QString(c.key) + "B").toDouble(), 90 / 255.0, 1e-6);
    }
}

TEST_F(PreferencesPanelTest, ACancelledColourChoiceChangesNothing)
{
    auto shell = launch();
    // Snapshot of the whole settings map, so a write to any key by the cancelled choice would show
    // up.
    const QVariantMap before = stored();
    // No answer is set on the chooser, which plays the part of a cancelled dialog.
    FakeColorChooser chooser;
    shell->panel->numColor()->setChooser(&chooser);
    QTest::mouseClick(shell->panel->numColor(), Qt::LeftButton);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(shell->panel->numColor()->color(), QColor(Qt::black));
    EXPECT_EQ(stored(), before);
}

TEST_F(PreferencesPanelTest, TheSliderAppliesWhenReleasedAndOnEachKeyStep)
{
    auto shell = launch();
    // The opacity slider is enabled while floating is on, so the box is ticked first. The click
    // lands near the left edge, on the tick mark itself.
    QTest::mouseClick(shell->panel->floatingBox(), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(shell->floats());
    FloatSlider* slider = shell->panel->transparencySlider();

    // Marks the handle as held, so the value change below counts as part of a drag.
    slider->setSliderDown(true);
    // The raw slider value is in tenths of a percent: 300 means 30 percent, seen as opacity 0.3
    // and stored as 30.
    slider->setValue(300);
    EXPECT_NEAR(shell->alpha(), 0.5, 1e-6) << "applied while still dragging";
    slider->setSliderDown(false);
    EXPECT_NEAR(shell->alpha(), 0.3, 1e-6);
    EXPECT_EQ(stored().value("Transparency"), qint64(30));

    // One arrow key moves a full percent, from 0.30 to 0.31, and needs no release to apply.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_NEAR(shell->alpha(), 0.31, 1e-6);
}

// The panel keys as a dialog: Return presses OK (apply and close), Escape closes and applies nothing.
TEST_F(PreferencesPanelTest, ReturnPressesOkAndEscapeCloses)
{
    auto shell = launch();
    PreferencesPanel* panel = shell->panel;
    shell->window->preferencesAction()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    ControlState::setState(panel->floatingBox(), 1);
    // Sent to the native window, so Qt routes the key to the focused widget as it would a real
    // one. That is why the panel must be active first.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(shell->floats()) << "OK applied the panel";

    shell->window->preferencesAction()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    // Leaves a pending change in the panel: the box is off but not applied, so the window must
    // still float after Escape.
    ControlState::setState(panel->floatingBox(), 0);
    QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(shell->floats()) << "Escape applies nothing";
}

// What the panel shows: floating, the opacity slider, and the five wells.
struct PanelState {
    int floating;
    bool sliderEnabled;
    float transparency;
    QList<QColor> wells;
    // The opacity is compared exactly, which holds because both panels read the same stored
    // number.
    friend bool operator==(const PanelState&, const PanelState&) = default;
};

// The braces fill PanelState by position, so the order here must follow its fields. The wells are
// background, text, window, light on, light off.
PanelState stateOf(PreferencesPanel* panel)
{
    return {ControlState::state(panel->floatingBox()), panel->transparencySlider()->isEnabled(),
            panel->transparencySlider()->floatValue(),
            {panel->backColor()->color(), panel->numColor()->color(), panel->winColor()->color(),
             panel->onColor()->color(), panel->offColor()->color()}};
}

// The keypad makes its panel when it is first opened; the panel then shows and does what a panel
// made at start does, over the same settings file.
TEST_F(PreferencesPanelTest, APanelMadeWhenFirstOpenedShowsAndActsAsOneMadeAtStart)
{
    {
        // The inner scope closes this settings object before the shell opens the same domain. The
        // colours are stored in part, and both panels must fill in the remaining components alike.
        UserDefaults settings(domain);
        settings.setObject("Floating", "YES");
        settings.setInteger("Transparency", 30);
        settings.setDouble("BackR", 0);
        settings.setDouble("WinR", 1);
        settings.setDouble("WinA", 0.25);
        settings.setDouble("OnG", 0.2);
    }
    PanelState atStart;
    {
        // The scope ends the first shell before a second controller starts on the same settings;
        // the state is copied out beforehand.
        auto shell = launch();
        atStart = stateOf(shell->panel);
    }
    EXPECT_EQ(atStart.floating, 1);
    EXPECT_EQ(atStart.transparency, 30.0f);

    // Declaration order matters: on exit the controller goes first, then the window with its child
    // panel, and the settings last, so no pointer outlives its target.
    UserDefaults defaults(domain);
    KeypadWindow window;
    PreferencesPanel* made = nullptr;
    // The controller gets a factory instead of a panel. The lambda also notes the new panel in
    // made, which stays null until the factory is called.
    WindowController controller(&window, [&] { return made = new PreferencesPanel(&window); }, &defaults);
    controller.applicationWillFinishLaunching();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(made, nullptr) << "made before it was opened";
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the settings apply without it";
    EXPECT_NEAR(window.windowHandle()->opacity(), 0.3, 1e-6);

    // Opened with its shortcut, typed on the keypad.
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(made, nullptr);
    // The controller must keep the panel it was given, not ask the factory again.
    EXPECT_EQ(controller.panel(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(stateOf(made), atStart);

    // Unchecking floating applies at once, as it does on a panel made at start.
    ASSERT_TRUE(QTest::qWaitForWindowActive(made));
    QCheckBox* box = made->floatingBox();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(made->transparencySlider()->isEnabled());
    // The setting began as the text YES and is now written back as a boolean.
    EXPECT_EQ(defaults.objectForKey("Floating"), false);
    QTest::keyClick(made->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(made->isVisible());
    // The panel is a child of the window, so a second one from the factory would be counted here.
    EXPECT_EQ(window.findChildren<PreferencesPanel*>().size(), 1) << "made once";
}

} // namespace
