/*
 * Checks the keypad window as a user meets it: its starting state, its two layouts, the drawers,
 * the clipboard and the keyboard. Some tests build a bare KeypadWindow, while those that need the
 * controller or the active window start a whole shell with launch(). Input goes in as simulated
 * clicks, key events and triggered actions, and results are read from the controls, the engine and
 * the tape. The keyboard tests share a fixture whose key check leaves the display at 0, so it can
 * be repeated after each disturbance.
 */
#include "ShellFixture.h"

#include "CommandGatherer.h"
#include "Drawer.h"
#include "PullDownButton.h"
#include "RadioMatrix.h"
#include "TapeManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include "TapeTextView.h"
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using KeypadWindowTest = ShellFixture;

TEST_F(KeypadWindowTest, StartsInDecimalWithoutWritingToTheTape)
{
    KeypadWindow window;
    // The tape holds its heading and nothing else, so setting the initial mode and angle unit must
    // not be logged as a change.
    EXPECT_EQ(window.tapeManager()->text(), "Tallyo 1.0\r");
    for (QPushButton* letter : window.controls().letterButtons) {
        EXPECT_FALSE(letter->isEnabled());
        EXPECT_EQ(letter->text(), "");
    }
    EXPECT_EQ(window.controls().textBox->text(), "0");
    EXPECT_EQ(window.controls().lightMode->text(), "Dec");
    EXPECT_EQ(window.controls().lightTrig->text(), "Deg");
    EXPECT_EQ(window.controls().memoryMenus[2]->itemTitles().value(3), "Memory 3:0");
    EXPECT_FALSE(window.leftDrawer()->isOpen());
    EXPECT_FALSE(window.rightDrawer()->isOpen());
}

// Every control of a layout lies inside its parent, overlaps no sibling and has room for its text.
void expectTidyLayout(const QWidget* content)
{
    // The list grows while it is walked: containers found below are appended and examined in a
    // later pass. The loop uses an index because appending would invalidate iterators.
    QList<const QWidget*> parents{content};
    for (int p = 0; p < parents.size(); ++p) {
        const QWidget* parent = parents[p];
        QList<const QWidget*> shown;
        for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo(content) asks whether the layout shows the child, whatever the state of
            // the window itself. Child windows are left out because their geometry is in screen
            // coordinates, not the parent's.
            if (child->isVisibleTo(content) && !child->isWindow())
                shown << child;
        }
        for (int i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i];
            const std::string name = (w->metaObject()->className() + QString(" ") + w->objectName() + " "
                                      + (qobject_cast<const QAbstractButton*>(w)
                                             ? qobject_cast<const QAbstractButton*>(w)->text() : QString()))
                                         .toStdString();
            // The parent's rect() and the child's geometry() are both in the parent's coordinates,
            // so they compare directly.
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " sticks out of its parent";
            // Starting at i + 1 compares each pair once: four siblings make six comparisons.
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(w->geometry().intersects(shown[j]->geometry()))
                    << name << " overlaps " << shown[j]->metaObject()->className() << " "
                    << shown[j]->objectName().toStdString();

            const QFontMetrics metrics = w->fontMetrics();
            // These two must be tested before QAbstractButton, which they also derive from. Their
            // size hint includes the indicator beside the title, which the text width alone would
            // miss.
            if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w)) {
                EXPECT_LE(w->sizeHint().width(), w->width()) << name;
                EXPECT_LE(w->sizeHint().height(), w->height()) << name;
            } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
                // A pull-down needs 12 pixels for its indicator besides the 6 of margin: a title
                // 20 pixels wide requires 38 on a pull-down and 26 on a plain button.
                const int indicator = qobject_cast<const PullDownButton*>(w) ? 12 : 0;
                EXPECT_LE(metrics.horizontalAdvance(button->text()) + indicator + 6, w->width()) << name;
                EXPECT_LE(metrics.height(), w->height()) << name;
            } else if (qobject_cast<const QLabel*>(w)) {
                // Labels change their text at run time, as when Deg becomes Rad, so each one must
                // have room for the whole set and not just for what it shows now.
                for (const char* text : {"Batch", "Mode", "Dec", "Hex", "Oct", "Bin", "Sci", "Trig", "Rad", "Deg",
                                         "Inv", "Hyp"})
                    EXPECT_LE(metrics.horizontalAdvance(text), w->width()) << name << " " << text;
                EXPECT_LE(metrics.height(), w->height()) << name;
            } else if (qobject_cast<const QLineEdit*>(w)) {
                EXPECT_LE(metrics.height(), w->height()) << name;
            } else {
                // Whatever is none of the kinds above is treated as a container, and its own
                // children are checked in turn.
                parents << w;
            }
        }
    }
}

TEST_F(KeypadWindowTest, BothLayoutsShowTheirControlsUnclippedAndApart)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    {
        SCOPED_TRACE("compact");
        expectTidyLayout(w.contentView());
        EXPECT_TRUE(w.key("7")->isVisible());
        EXPECT_TRUE(w.controls().modeMatrix->isVisible());
        EXPECT_TRUE(w.controls().letterButtons[0]->isVisible());
        EXPECT_FALSE(w.key("sin")->isVisible());
        EXPECT_FALSE(w.controls().trigMode->isVisible());
        EXPECT_FALSE(w.controls().memoryMenus[0]->isVisible());
    }
    // Letter keys in binary mode carry the operator symbols.
    QRadioButton* bin = w.controls().modeMatrix->cellWithTag(4);
    QTest::mouseClick(bin, Qt::LeftButton, {}, QPoint(6, bin->height() / 2));
    // The switch comes after binary mode is set, so the wide layout is measured with the symbols
    // on the letter keys.
    shell->controller.growShrink();
    {
        SCOPED_TRACE("wide");
        expectTidyLayout(w.contentView());
        for (const char* title : {"sin", "Inv", "Hyp", "?", "7"})
            EXPECT_TRUE(w.key(title)->isVisible()) << title;
        EXPECT_TRUE(w.controls().trigMode->isVisible());
        EXPECT_TRUE(w.controls().scientific->isVisible());
        EXPECT_TRUE(w.controls().listMode->isVisible());
        EXPECT_TRUE(w.controls().memoryMenus[3]->isVisible());
    }
}

// The display's fields are made after the keys (their text is laid out at once, and the fonts
// are still being set up then); they still sit, stack and come in the order they always did:
// the display area first among the keypad's views, the fields in it in their own order.
TEST_F(KeypadWindowTest, TheDisplayComesFirstAmongTheKeypadsViews)
{
    KeypadWindow window;
    const auto names = [](const QObject* parent) {
        QStringList found;
        // children() also returns layouts, actions and other objects that are not widgets; they
        // have no place in the stacking order.
        for (const QObject* child : parent->children())
            if (child->isWidgetType())
                found << child->objectName();
        return found;
    };
    const QStringList views = names(window.contentView());
    ASSERT_GE(views.size(), 3);
    // The order is fixed for the first two views; the ones after them may change without failing
    // this test.
    EXPECT_EQ(views.mid(0, 2), (QStringList{"textBack", "button"}));
    EXPECT_EQ(names(window.textBack()), (QStringList{"display", "message"}));
    EXPECT_EQ(names(window.button()), (QStringList{"pendingOperator", "growShrink"}));
    // findChildren() searches in child order, so this notices a text field that got in ahead of
    // the display anywhere in the tree.
    const QList<QLineEdit*> fields = window.contentView()->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 3);
    EXPECT_EQ(fields.first(), window.controls().textBox) << "the first field found is the display";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.controls().textBox->isVisible());
    EXPECT_EQ(window.controls().textBox->text(), "0");
    EXPECT_EQ(window.controls().textBox->font().pixelSize(), 13);
    EXPECT_EQ(window.controls().message->font().pixelSize(), 10);
}

TEST_F(KeypadWindowTest, BinaryModeKeysShowTheirOperatorSymbols)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    QPushButton* keyA = w.key("keyA");
    QRadioButton* bin = w.controls().modeMatrix->cellWithTag(4);
    QTest::mouseClick(bin, Qt::LeftButton, {}, QPoint(6, bin->height() / 2));
    ASSERT_EQ(keyA->text(), "&");
    // The same key is drawn with and without its text and nothing else is changed in between, so a
    // difference between the images can only come from the symbol.
    const QImage shown = keyA->grab().toImage();
    keyA->setText(QString());
    const QImage blank = keyA->grab().toImage();
    // "&" is drawn, not taken as a mnemonic marker that leaves the key blank.
    EXPECT_NE(shown, blank);
}

TEST_F(KeypadWindowTest, TypingWorksLikeTheKeys)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    const struct {
        const char* typed;
        Qt::Key completion;
        const char* shown;
    } cases[] = {
        {"12+3", Qt::Key_Equal, "15"}, {"7*6", Qt::Key_Return, "42"}, {"9/4", Qt::Key_Enter, "2.25"},
        {"1.5-0.25", Qt::Key_Return, "1.25"}, {"2^10", Qt::Key_Equal, "1024"},
    };
    for (const auto& c : cases) {
        // Each case starts from a cleared display, so the result of the case before cannot become
        // part of its sum.
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClicks(&w, c.typed);
        // The equals sign, Return and the keypad's Enter must all complete a calculation; 9/4
        // followed by Enter shows 2.25.
        QTest::keyClick(&w, c.completion);
        EXPECT_EQ(w.controls().textBox->text(), c.shown) << c.typed;
    }
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.controls().textBox->text(), "0");

    QRadioButton* hex = w.controls().modeMatrix->cellWithTag(2);
    QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(6, hex->height() / 2));
    // Lower-case letters must be accepted as hexadecimal digits and shown as capitals.
    QTest::keyClicks(&w, "fa");
    EXPECT_EQ(w.controls().textBox->text(), "FA");
}

TEST_F(KeypadWindowTest, CopyPutsTheDisplayOnTheClipboard)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    // The clipboard is shared by the whole application; emptying it ensures the text found later
    // was put there by this copy.
    QApplication::clipboard()->clear();
    QTest::keyClicks(&w, "255");
    QRadioButton* hex = w.controls().modeMatrix->cellWithTag(2);
    QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(6, hex->height() / 2));
    // The number was typed as 255 but is copied after the switch to hexadecimal. 255 is 15 × 16 +
    // 15, so FF shows that the displayed text is taken, not the decimal value.
    w.copyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "FF");
    EXPECT_EQ(w.copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
}

TEST_F(KeypadWindowTest, TheTapeOpensInTheRightDrawer)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    QPushButton* tapeKey = w.key("Tape");
    QTest::mouseClick(tapeKey, Qt::LeftButton);
    ASSERT_TRUE(w.rightDrawer()->isOpen());
    QWidget* drawer = w.rightDrawer()->drawerWindow();
    EXPECT_TRUE(drawer->isVisible());
    EXPECT_TRUE(w.tapeView()->isVisibleTo(drawer));
    // QRect::right() is the last pixel inside the window, so the drawer starts one further on. A
    // frame at 100 that is 200 wide has right() 299 and its drawer at 300.
    EXPECT_EQ(drawer->frameGeometry().left(), w.frameGeometry().right() + 1);
    EXPECT_TRUE(w.tapeAction()->isChecked());
    EXPECT_TRUE(tapeKey->isChecked());

    // The drawer was opened by the key and is closed by the menu action; the key must come up as
    // well, so both follow the drawer's state and not just their own clicks.
    w.tapeAction()->trigger();
    EXPECT_FALSE(w.rightDrawer()->isOpen());
    EXPECT_FALSE(drawer->isVisible());
    EXPECT_FALSE(tapeKey->isChecked());

    // Keys write to the tape whether or not it is open.
    QTest::keyClicks(&w, "2+2=");
    // The heading must still be at the start and something must follow it. The exact lines are not
    // checked here.
    EXPECT_TRUE(w.tapeManager()->text().startsWith("Tallyo 1.0\r"));
    EXPECT_NE(w.tapeManager()->text(), "Tallyo 1.0\r");
}

// List mode switched on in the wide layout is seen and left in the compact one, and the angle
// unit switched there, through the View menu.
TEST_F(KeypadWindowTest, TheCompactLayoutReachesListModeAndTheAngleUnit)
{
    auto shell = launch();
    KeypadWindow& w = *shell->window;
    w.growShrinkAction()->trigger();
    QCheckBox* listMode = w.controls().listMode;
    QTest::mouseClick(listMode, Qt::LeftButton, {}, QPoint(6, listMode->height() / 2));
    ASSERT_TRUE(w.engine()->isListMode());
    w.growShrinkAction()->trigger();
    // If the check box or the angle matrix were still visible, the menu would not be the sole way
    // to reach them and the rest would prove little.
    ASSERT_FALSE(listMode->isVisible());
    ASSERT_FALSE(w.controls().trigMode->isVisible());

    EXPECT_TRUE(w.controls().lightList->isVisible());
    for (QAction* item : {w.listModeAction(), w.scientificAction(), w.degreesAction(), w.radiansAction()})
        EXPECT_TRUE(w.viewMenu()->actions().contains(item)) << item->text().toStdString();
    EXPECT_TRUE(w.listModeAction()->isChecked());
    w.listModeAction()->trigger();
    EXPECT_FALSE(w.engine()->isListMode());
    // The hidden check box has to follow the menu, or it would show the wrong state when the wide
    // layout returns.
    EXPECT_FALSE(listMode->isChecked());

    EXPECT_TRUE(w.degreesAction()->isChecked());
    w.radiansAction()->trigger();
    EXPECT_FALSE(w.engine()->deg());
    EXPECT_EQ(w.controls().lightTrig->text(), "Rad");
    // Tag 0 is the radian cell. The matrix is hidden at this point but must still match the
    // engine.
    EXPECT_EQ(w.controls().trigMode->selectedTag(), 0);
}

// Keys as the platform delivers them: to the active window, which hands them to its open menu or
// its focus widget.
void type(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // windowHandle() is null until the widget has a native window, so the window has to be shown
    // before this is called.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Starts a shell with its keypad as the active window, since keys sent through the window system
// depend on activation and focus.
class KeypadKeyboard : public KeypadWindowTest {
protected:
    void SetUp() override
    {
        KeypadWindowTest::SetUp();
        shell = launch();
        w = shell->window.get();
        w->activateWindow();
        // Activation arrives later, through the event loop. If it never comes, the fatal failure
        // in SetUp() keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Digits, an operator, = and Escape, typed into a window.
    void expectKeysWork(QWidget* into)
    {
        // The keys may go into a drawer, but the result is read from the keypad's display in every
        // case.
        const auto shown = [this] { return w->controls().textBox->text(); };
        type(into, Qt::Key_4);
        type(into, Qt::Key_Plus);
        type(into, Qt::Key_2);
        type(into, Qt::Key_Return);
        EXPECT_EQ(shown(), QString("6"));
        // A digit after a result starts a new entry, so Escape has something to clear and the 0
        // below is not left over from before.
        type(into, Qt::Key_7);
        type(into, Qt::Key_Escape);
        EXPECT_EQ(shown(), QString("0")) << "Escape clears";
    }
    void settle()
    {
        // A menu may need some turns of the event loop to close, so this waits for it; keys sent
        // earlier could still land in the menu.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QCoreApplication::processEvents();
    }

    // The shell owns the window that w points to, so it has to stay alive for the whole test.
    std::unique_ptr<Shell> shell;
    KeypadWindow* w = nullptr;
};

TEST_F(KeypadKeyboard, EscapeClearsAfterAMenuOpenedWithItsLetterWasClosed)
{
    // Shows that the keys work before any menu has been opened, so a later failure can be put down
    // to the menu.
    expectKeysWork(w);
    for (Qt::Key letter : {Qt::Key_T, Qt::Key_E, Qt::Key_V}) {
        type(w, letter, Qt::AltModifier);
        // Without a menu open, the Escape below would go to the keypad and the test would pass
        // without trying what it is about.
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+" << char(letter);
        type(w, Qt::Key_Escape);
        settle();
        expectKeysWork(w);
    }
}

TEST_F(KeypadKeyboard, EscapeClearsAfterAltAloneAndAfterAMenuOpenedWithTheMouse)
{
    // In some styles, pressing and releasing Alt by itself moves the keyboard to the menu bar. The
    // first Escape may be spent on leaving it, so the keys are checked only afterwards.
    QTest::keyPress(w->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(w->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
    type(w, Qt::Key_Escape);
    settle();
    expectKeysWork(w);

    // What was typed after a lone Alt is cleared by Escape too.
    for (int round = 0; round < 2; ++round) {
        // The second round starts after an Escape and a full key check, so any state the first
        // lone Alt left behind would show up here.
        QTest::keyPress(w->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
        type(w, Qt::Key_1);
        type(w, Qt::Key_2);
        EXPECT_EQ(w->controls().textBox->text(), QString("12"));
        type(w, Qt::Key_Escape);
        EXPECT_EQ(w->controls().textBox->text(), QString("0")) << "round " << round;
        settle();
        expectKeysWork(w);
    }

    QMenuBar* bar = w->menuBar();
    // actionGeometry() is in the bar's own coordinates, which is what mouseClick() expects. Index
    // 1 picks the second title.
    const QRect title = bar->actionGeometry(bar->actions().value(1));
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    type(w, Qt::Key_Escape);
    settle();
    expectKeysWork(w);
}

TEST_F(KeypadKeyboard, KeysWorkWithTheDrawersOpenAndAfterALayoutSwitch)
{
    w->tapeAction()->trigger();
    w->leftDrawer()->toggle();
    ASSERT_TRUE(w->rightDrawer()->isOpen() && w->leftDrawer()->isOpen());
    expectKeysWork(w);
    // Typed while the tape's drawer is the active window.
    QWidget* tape = w->rightDrawer()->drawerWindow();
    tape->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tape));
    // The click puts the focus in the tape's text view, the place most likely to keep typed keys
    // for itself; they must still reach the keypad.
    QTest::mouseClick(w->tapeView()->viewport(), Qt::LeftButton);
    expectKeysWork(tape);

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Switching twice ends in the layout the test began with, so the keys are checked after a
    // change in each direction.
    w->growShrinkAction()->trigger();
    expectKeysWork(w);
    w->growShrinkAction()->trigger();
    expectKeysWork(w);
}

} // namespace
