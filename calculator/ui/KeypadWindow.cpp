/*
 * Lays out the calculator's keypad on a fixed pixel grid and ties it to a CommandGatherer. A key
 * takes the same path whether clicked or typed: a command on the engine, whose change signals then
 * refresh the display, switches, menus and lights. The builders fill m_controls, m_keys and
 * m_wideOnly, so bindEngine, which uses the controls, runs after them. The keys, fields and
 * switches refuse the keyboard focus so that typing arrives at the window's keyPressEvent, and an
 * event filter brings in keys from the menu bar and the drawers.
 */
#include "KeypadWindow.h"

#include "CNumberFormat.h"
#include "ControlState.h"
#include "Drawer.h"
#include "PullDownButton.h"
#include "RadioMatrix.h"
#include "TapeManager.h"
#include "TapeTextView.h"
#include "TapeView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A key shows its title as it is: the binary-mode "&" is an operator, not a mnemonic marker.
class KeyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Styles read a single & as a mnemonic marker and draw && as one &. Only the copy used for
        // painting is changed, so text() still returns the plain title.
        option.text.replace(QLatin1Char('&'), QLatin1String("&&"));
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

// Positions in the content view, top-left origin. The content is 223 x 264 in the compact layout;
// what lies right of x = 223 shows only in the wide layout (477 x 264).
constexpr QSize compactContent(223, 264);
constexpr int margin = 8;
constexpr QRect textBackFrame(margin, margin, 176, 35);
constexpr QRect textBoxFrame(0, 2, 176, 16);     // inside textBack
constexpr QRect messageBoxFrame(0, 20, 176, 13); // inside textBack
// Ends at x = 188 + 27 = 215, which leaves the 8 pixel margin at the right of the compact content.
constexpr QRect buttonFrame(188, margin, 27, 35);
constexpr int lightsTop = 48;
constexpr int lightHeight = 13;
constexpr int keysTop = 66;
constexpr int keyHeight = 25;
// Six rows from y = 66 put the last key's bottom at 66 + 5 * 27 + 25 = 226, above the switches at
// 233.
constexpr int rowPitch = 27;
constexpr int switchesTop = 233;
constexpr int switchHeight = 20;

// Compact keys: five columns at the left.
constexpr int compactPitch = 42;
// Leaves 3 pixels between columns; the fifth column ends at 8 + 4 * 42 + 39 = 215, in line with
// the display row.
constexpr int compactWidth = 39;
// Wide keys: four columns right of the compact content.
constexpr int wideLeft = 223;
constexpr int widePitch = 62;
constexpr int wideWidth = 60;

// A key that spans several cells also covers the gaps between them, so only the last gap is taken
// off. The 0 key, at row 4, column 1 and two columns wide, gets x = 50, y = 174, width 2 * 42 - 3
// = 81 and height 25.
QRect compactKey(int row, int column, int rowSpan = 1, int columnSpan = 1)
{
    return {margin + column * compactPitch, keysTop + row * rowPitch,
            columnSpan * compactPitch - (compactPitch - compactWidth), rowSpan * rowPitch - (rowPitch - keyHeight)};
}

QRect wideKey(int row, int column)
{
    return {wideLeft + column * widePitch, keysTop + row * rowPitch, wideWidth, keyHeight};
}

QFont scaledFont(const QWidget* widget, qreal factor)
{
    QFont font = widget->font();
    // Needs a font sized in points; for one sized in pixels pointSizeF() is -1 and the product
    // means nothing.
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// The fields only show text: they are read-only and refuse the focus, so a click on one does not
// draw typing away from the window. Frame and margins are dropped because the rectangles are at
// most 17 pixels high.
QLineEdit* makeField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    field->setContentsMargins(0, 0, 0, 0);
    return field;
}

} // namespace

// The order of the builders matters: buildTape looks up the Tape key and passes on the message
// field, and buildMenus connects to the drawer that buildTape makes.
KeypadWindow::KeypadWindow(QWidget* parent)
    : QWidget(parent), m_engine(new CommandGatherer(this)), m_tape(new TapeManager(this))
{
    setWindowTitle(QStringLiteral("Tallyo"));
    m_engine->setTape(m_tape);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedSize(compactContent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the window's size to its content, so that setContentSize resizes the window as well.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_content);

    // The display's fields come after the keys, in the places made for them first: a field lays
    // out its text at once, and the fonts are still being set up on another thread meanwhile.
    buildDisplayPlaces();
    buildLights();
    buildCompactKeys();
    buildWideKeys();
    buildSwitches();
    buildDisplayFields();
    buildTape();
    buildMenus();
    layout->setMenuBar(m_menuBar);
    // Comes after the builders because it hides the controls collected in m_wideOnly.
    setContentSize(compactContent);

    // The keys go to the window itself (no control takes the focus), so it must be able to hold it:
    // the menu bar hands the focus back to it after keyboard use.
    setFocusPolicy(Qt::StrongFocus);
    // Reaches the menus that exist now; one added later needs its own connection to give the focus
    // back.
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToHide, this, &KeypadWindow::takeKeyboardBack);
    // A lone Alt leaves the bar holding the focus: the keys it does not use still reach the
    // keypad, and so must Escape, which the bar would keep for itself.
    m_menuBar->installEventFilter(this);
    // Keys typed while a drawer is the active window and not used there reach the keypad.
    m_leftDrawer->drawerWindow()->installEventFilter(this);
    m_rightDrawer->drawerWindow()->installEventFilter(this);

    // Until the shell hands over the user's light colours, the lights use the theme's.
    setLightColors(palette().color(QPalette::Active, QPalette::WindowText),
                   palette().color(QPalette::Disabled, QPalette::WindowText));
    // Last, since it reads the light colours, the controls and the menu actions.
    bindEngine();
}

// Connects both directions and then pulls the current state once, since the signals report only
// later changes. Showing the state on Inv and Hyp does not call the engine again, because
// setChecked does not emit clicked.
void KeypadWindow::bindEngine()
{
    CommandGatherer* e = m_engine;
    const KeypadControls& c = m_controls;
    connect(e, &CommandGatherer::displayChanged, c.textBox, &QLineEdit::setText);
    connect(e, &CommandGatherer::pendingChanged, c.text, &QLineEdit::setText);
    connect(e, &CommandGatherer::modeChanged, this, &KeypadWindow::showMode);
    connect(e, &CommandGatherer::switchesChanged, this, &KeypadWindow::showSwitches);
    connect(e, &CommandGatherer::memoriesChanged, this, &KeypadWindow::updateMem);

    // The lambdas hold a copy of m_controls, so they keep using the controls built up to now. With
    // the engine as context, they are disconnected when it is destroyed.
    connect(c.modeMatrix, &RadioMatrix::changed, e, [e, c] { e->setMode(modeForTag(c.modeMatrix->selectedTag())); });
    connect(c.trigMode, &RadioMatrix::changed, e, [e, c] { e->setDegrees(c.trigMode->selectedTag() == 1); });
    connect(c.scientific, &QCheckBox::clicked, e, &CommandGatherer::setScientific);
    connect(c.listMode, &QCheckBox::clicked, e, &CommandGatherer::setListMode);
    connect(c.invButton, &QAbstractButton::clicked, e, &CommandGatherer::setInverse);
    connect(c.hypButton, &QAbstractButton::clicked, e, &CommandGatherer::setHyperbolic);
    // The order matches the titles in updateMem, M+, M-, MR, MC; a change in one must be made in
    // the other.
    static constexpr void (CommandGatherer::*memoryActions[4])(int) = {
        &CommandGatherer::commandMPlus, &CommandGatherer::commandMMinus,
        &CommandGatherer::commandMR, &CommandGatherer::commandMC};
    for (int i = 0; i < 4; ++i)
        connect(c.memoryMenus[i], &PullDownButton::activated, e, memoryActions[i]);

    c.textBox->setText(e->displayText());
    c.text->setText(e->pendingText());
    showMode();
    showSwitches();
    updateMem();
}

// Matrix tags are the mode's value plus one, so value 1 selects tag 2, the Hex cell. The letter
// keys take both title and enabled state from the engine, because the same six keys stand for
// different things in different modes.
void KeypadWindow::showMode()
{
    const CommandGatherer* e = m_engine;
    m_controls.modeMatrix->selectCellWithTag(int(e->getMode()) + 1);
    for (int i = 0; i < 6; ++i) {
        QPushButton* key = m_controls.letterButtons[i];
        key->setEnabled(e->lettersEnabled());
        key->setText(e->letterTitle(i));
        key->update();
    }
    updateLights();
}

// The same settings appear in the wide switches, the View menu and the lights, and all are
// refreshed from the engine together, so whichever was used, the others follow. setChecked on an
// action does not emit triggered, so the menu sends nothing back. Checking one of the two angle
// actions unchecks the other through their group.
void KeypadWindow::showSwitches()
{
    const CommandGatherer* e = m_engine;
    m_controls.trigMode->selectCellWithTag(e->deg() ? 1 : 0);
    ControlState::setState(m_controls.scientific, e->isScientific() ? 1 : 0);
    ControlState::setState(m_controls.listMode, e->isListMode() ? 1 : 0);
    m_controls.invButton->setChecked(e->isInverse());
    m_controls.hypButton->setChecked(e->isHyperbolic());
    m_listModeAction->setChecked(e->isListMode());
    m_scientificAction->setChecked(e->isScientific());
    (e->deg() ? m_degreesAction : m_radiansAction)->setChecked(true);
    updateLights();
}

// The first item names the operation and the five memories come after it. A change rebuilds all
// four menus, as each lists the same values.
void KeypadWindow::updateMem()
{
    static const char* const titles[] = {"M+", "M-", "MR", "MC"};
    for (int menu = 0; menu < 4; ++menu) {
        QStringList items{QString::fromLatin1(titles[menu])};
        // Numbered from 1 for the user and from 0 in the engine: Memory 3 shows memory(2).
        for (int n = 1; n <= 5; ++n)
            items.append(QStringLiteral("Memory %1:%2").arg(n).arg(CNumberFormat::g(m_engine->memory(n - 1))));
        m_controls.memoryMenus[menu]->setItemTitles(items);
    }
}

// Only stores the colours; the lights take them on at the next updateLights().
void KeypadWindow::setLightColors(const QColor& on, const QColor& off)
{
    m_onC = on;
    m_offC = off;
}

// The list, Sci, Inv and Hyp lights tell their state by colour. Mode and Trig are lit at all times
// and tell it by their text.
void KeypadWindow::updateLights()
{
    const CommandGatherer* e = m_engine;
    const KeypadControls& c = m_controls;
    auto colour = [this](QLabel* light, bool on) {
        if (light && !light->text().isEmpty())
            ControlState::setTextColor(light, on ? m_onC : m_offC);
    };
    auto relabel = [](QLabel* light, const QString& text) {
        if (light && !light->text().isEmpty())
            light->setText(text);
    };
    // Indexed by the mode's value, so this order must match modeType's.
    static const char* const modeNames[] = {"Dec", "Hex", "Oct", "Bin"};
    colour(c.lightList, e->isListMode());
    colour(c.lightMode, true);
    relabel(c.lightMode, QString::fromLatin1(modeNames[int(e->getMode())]));
    colour(c.lightSci, e->isScientific());
    colour(c.lightTrig, true);
    relabel(c.lightTrig, e->deg() ? QStringLiteral("Deg") : QStringLiteral("Rad"));
    colour(c.lightInv, e->isInverse());
    colour(c.lightHyp, e->isHyperbolic());
    ControlState::setTextColor(c.message, m_onC);
}

void KeypadWindow::copyNum()
{
    QApplication::clipboard()->setText(m_engine->displayText());
}

QSize KeypadWindow::contentSize() const
{
    return m_content->size();
}

// right() is left + width - 1. The Inv key covers x 223 to 282, so it is hidden at width 223; the
// rightmost wide controls reach 468 and show at width 477.
void KeypadWindow::setContentSize(const QSize& size)
{
    m_content->setFixedSize(size);
    for (QWidget* control : m_wideOnly)
        control->setVisible(control->geometry().right() < size.width());
}

QWidget* KeypadWindow::tapePanel() const
{
    return m_rightDrawer->drawerWindow();
}

// A key made here is found again by its title, case included: log and Log are two entries. A null
// action leaves the wiring to the caller. A frame that starts at x = 223 or beyond marks the key
// as wide-only, so setContentSize shows and hides it without further registration.
QPushButton* KeypadWindow::addKey(const QString& title, const QRect& frame, void (CommandGatherer::*action)())
{
    auto* key = new KeyButton(title, m_content);
    key->setFocusPolicy(Qt::NoFocus);
    key->setGeometry(frame);
    if (action)
        connect(key, &QPushButton::clicked, m_engine, action);
    m_keys.insert(title, key);
    if (frame.left() >= wideLeft)
        m_wideOnly << key;
    return key;
}

void KeypadWindow::buildDisplayPlaces()
{
    m_textBack = new QFrame(m_content);
    m_textBack->setObjectName(QStringLiteral("textBack"));
    m_textBack->setFrameShape(QFrame::NoFrame);
    m_textBack->setGeometry(textBackFrame);
    ControlState::setBackgroundColor(m_textBack, Qt::white);

    m_button = new QWidget(m_content);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setGeometry(buttonFrame);
}

void KeypadWindow::buildDisplayFields()
{
    QLineEdit* textBox = makeField(QStringLiteral("display"), m_textBack);
    textBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont displayFont = textBox->font();
    // Pixel sizes, because the frames are fixed in pixels: 13 pixel text in a 16 pixel field here,
    // and 10 in 13 for the message below.
    displayFont.setPixelSize(13);
    textBox->setFont(displayFont);
    textBox->setGeometry(textBoxFrame);

    m_messageBox = makeField(QStringLiteral("message"), m_textBack);
    QFont small = m_messageBox->font();
    small.setPixelSize(10);
    m_messageBox->setFont(small);
    m_messageBox->setGeometry(messageBoxFrame);

    QLineEdit* pending = makeField(QStringLiteral("pendingOperator"), m_button);
    pending->setFrame(true);
    pending->setAlignment(Qt::AlignCenter);
    pending->setGeometry(0, 0, buttonFrame.width(), 17);
    m_growShrink = new QPushButton(QStringLiteral("\u2194"), m_button);
    m_growShrink->setObjectName(QStringLiteral("growShrink"));
    m_growShrink->setFocusPolicy(Qt::NoFocus);
    m_growShrink->setToolTip(QStringLiteral("Wide or compact keypad"));
    m_growShrink->setGeometry(0, 18, buttonFrame.width(), 17);

    m_controls.textBox = textBox;
    m_controls.text = pending;
    m_controls.message = m_messageBox;
}

void KeypadWindow::buildLights()
{
    // Mode and Trig are placeholders that the first updateLights replaces; they must not be empty,
    // or relabel would pass over them.
    const QString titles[6] = {QStringLiteral("Batch"), QStringLiteral("Mode"), QStringLiteral("Sci"),
                               QStringLiteral("Trig"), QStringLiteral("Inv"), QStringLiteral("Hyp")};
    QLabel* lights[6];
    for (int i = 0; i < 6; ++i) {
        auto* light = new QLabel(titles[i], m_content);
        light->setAlignment(Qt::AlignCenter);
        QFont font = light->font();
        font.setPixelSize(10);
        font.setBold(true);
        light->setFont(font);
        light->setGeometry(margin + i * 35, lightsTop, 32, lightHeight);
        lights[i] = light;
    }
    m_controls.lightList = lights[0];
    m_controls.lightMode = lights[1];
    m_controls.lightSci = lights[2];
    m_controls.lightTrig = lights[3];
    m_controls.lightInv = lights[4];
    m_controls.lightHyp = lights[5];
}

void KeypadWindow::buildCompactKeys()
{
    static constexpr void (CommandGatherer::*letterActions[6])() = {
        &CommandGatherer::commandA, &CommandGatherer::commandB, &CommandGatherer::commandC,
        &CommandGatherer::commandD, &CommandGatherer::commandE, &CommandGatherer::commandF};
    for (int i = 0; i < 6; ++i) {
        // keyA to keyF serve as lookup and object names; the visible titles come from showMode and
        // do not change the name in m_keys.
        const QString id = QStringLiteral("key") + QChar(u'A' + i);
        QPushButton* key = addKey(id, compactKey(i, 0), letterActions[i]);
        key->setObjectName(id);
        m_controls.letterButtons[i] = key;
    }

    addKey(QStringLiteral("C"), compactKey(0, 1), &CommandGatherer::clear);
    addKey(QStringLiteral("\u00b1"), compactKey(0, 2), &CommandGatherer::commandSign);
    addKey(QStringLiteral("\u00f7"), compactKey(0, 3), &CommandGatherer::commandDiv);
    addKey(QStringLiteral("x"), compactKey(0, 4), &CommandGatherer::commandTimes);

    static constexpr void (CommandGatherer::*digitActions[10])() = {
        &CommandGatherer::command0, &CommandGatherer::command1, &CommandGatherer::command2,
        &CommandGatherer::command3, &CommandGatherer::command4, &CommandGatherer::command5,
        &CommandGatherer::command6, &CommandGatherer::command7, &CommandGatherer::command8,
        &CommandGatherer::command9};
    // Places 1 to 3 in row 3 and 7 to 9 in row 1. For 5 the row is 3 - 4 / 3 = 2 and the column 1
    // + 4 % 3 = 2, the middle of the block.
    for (int d = 1; d <= 9; ++d)
        addKey(QString::number(d), compactKey(3 - (d - 1) / 3, 1 + (d - 1) % 3), digitActions[d]);
    addKey(QStringLiteral("0"), compactKey(4, 1, 1, 2), digitActions[0]);
    addKey(QStringLiteral("."), compactKey(4, 3), &CommandGatherer::commandDecimal);

    addKey(QStringLiteral("-"), compactKey(1, 4), &CommandGatherer::commandMinus);
    addKey(QStringLiteral("+"), compactKey(2, 4), &CommandGatherer::commandPlus);
    // Two rows high, 2 * 27 - 2 = 52 pixels, so no other key may take row 4, column 4.
    addKey(QStringLiteral("="), compactKey(3, 4, 2, 1), &CommandGatherer::enter);

    addKey(QStringLiteral("Rnd"), compactKey(5, 1), &CommandGatherer::commandRound);
    addKey(QStringLiteral("\u03c0"), compactKey(5, 2), &CommandGatherer::commandPi);
    addKey(QStringLiteral("e"), compactKey(5, 3), &CommandGatherer::commande);
    // Has no engine command: buildTape connects the key to the drawer. Being checkable, it can
    // show whether the tape is open.
    QPushButton* tapeKey = addKey(QStringLiteral("Tape"), compactKey(5, 4), nullptr);
    tapeKey->setCheckable(true);
}

void KeypadWindow::buildWideKeys()
{
    // Both are toggles whose clicked(bool) carries the new state; bindEngine connects it to
    // setInverse and setHyperbolic, which do not fit addKey's parameterless action.
    QPushButton* inv = addKey(QStringLiteral("Inv"), wideKey(0, 0), nullptr);
    QPushButton* hyp = addKey(QStringLiteral("Hyp"), wideKey(0, 1), nullptr);
    inv->setCheckable(true);
    hyp->setCheckable(true);
    addKey(QStringLiteral("x\u00b2"), wideKey(0, 2), &CommandGatherer::commandSqr);
    addKey(QStringLiteral("\u221ax"), wideKey(0, 3), &CommandGatherer::commandSqrt);
    addKey(QStringLiteral("sin"), wideKey(1, 0), &CommandGatherer::commandSin);
    addKey(QStringLiteral("cos"), wideKey(1, 1), &CommandGatherer::commandCos);
    addKey(QStringLiteral("tan"), wideKey(1, 2), &CommandGatherer::commandTan);
    addKey(QStringLiteral("ln"), wideKey(1, 3), &CommandGatherer::commandLn);
    addKey(QStringLiteral("csc"), wideKey(2, 0), &CommandGatherer::commandCsc);
    addKey(QStringLiteral("sec"), wideKey(2, 1), &CommandGatherer::commandSec);
    addKey(QStringLiteral("cot"), wideKey(2, 2), &CommandGatherer::commandCot);
    addKey(QStringLiteral("log"), wideKey(2, 3), &CommandGatherer::commandLog);
    addKey(QStringLiteral("x^y"), wideKey(3, 0), &CommandGatherer::commandPwr);
    addKey(QStringLiteral("y\u221ax"), wideKey(3, 1), &CommandGatherer::commandRt);
    addKey(QStringLiteral("EE"), wideKey(3, 2), &CommandGatherer::commandEE);
    addKey(QStringLiteral("e^x"), wideKey(3, 3), &CommandGatherer::commandEToX);
    addKey(QStringLiteral("Cm"), wideKey(4, 0), &CommandGatherer::commandCm);
    addKey(QStringLiteral("Pr"), wideKey(4, 1), &CommandGatherer::commandPr);
    addKey(QStringLiteral("Log"), wideKey(4, 2), &CommandGatherer::commandArbLog);
    addKey(QStringLiteral("1/x"), wideKey(4, 3), &CommandGatherer::commandPercent);
    addKey(QStringLiteral("|x|"), wideKey(5, 0), &CommandGatherer::commandAbs);
    addKey(QStringLiteral("n!"), wideKey(5, 1), &CommandGatherer::commandFactorial);
    addKey(QStringLiteral("\u03c0/2"), wideKey(5, 2), &CommandGatherer::commandPi2);
    addKey(QStringLiteral("?"), wideKey(5, 3), &CommandGatherer::commandRnd);
    m_controls.invButton = inv;
    m_controls.hypButton = hyp;

    // The memory menus fill the top row right of the display.
    for (int i = 0; i < 4; ++i) {
        // These are not made by addKey, so they are put into m_wideOnly by hand. They form a 2 by
        // 2 block: menu 3 sits at x = 304 + 85 = 389, y = 8 + 19 = 27.
        auto* menu = new PullDownButton(m_content);
        menu->setFocusPolicy(Qt::NoFocus);
        menu->setFont(scaledFont(menu, 0.9));
        menu->setGeometry(304 + (i % 2) * 85, margin + (i / 2) * 19, 80, 16);
        m_controls.memoryMenus[i] = menu;
        m_wideOnly << menu;
    }
}

void KeypadWindow::buildSwitches()
{
    auto* modeMatrix = new RadioMatrix(RadioMatrix::Direction::Horizontal, m_content);
    modeMatrix->setObjectName(QStringLiteral("modeMatrix"));
    // The tags are the mode values plus one, which showMode counts on. The cells preselected here
    // and below give way to the engine's state in bindEngine.
    modeMatrix->addCell(QStringLiteral("Dec"), 1);
    modeMatrix->addCell(QStringLiteral("Hex"), 2);
    modeMatrix->addCell(QStringLiteral("Oct"), 3);
    modeMatrix->addCell(QStringLiteral("Bin"), 4);
    modeMatrix->selectCellWithTag(1);
    modeMatrix->setGeometry(margin, switchesTop, 207, switchHeight);

    auto* trigMatrix = new RadioMatrix(RadioMatrix::Direction::Horizontal, m_content);
    trigMatrix->setObjectName(QStringLiteral("trigMode"));
    trigMatrix->addCell(QStringLiteral("Rad"), 0);
    trigMatrix->addCell(QStringLiteral("Deg"), 1);
    trigMatrix->selectCellWithTag(1);
    trigMatrix->setGeometry(wideLeft, switchesTop, 120, switchHeight);

    auto* scientific = new QCheckBox(QStringLiteral("Sci"), m_content);
    scientific->setObjectName(QStringLiteral("scientific"));
    scientific->setGeometry(349, switchesTop, 58, switchHeight);
    auto* listMode = new QCheckBox(QStringLiteral("List"), m_content);
    listMode->setObjectName(QStringLiteral("listMode"));
    listMode->setGeometry(411, switchesTop, 58, switchHeight);

    // Typing goes to the keypad, never to a focused switch.
    for (int tag = 1; tag <= 4; ++tag)
        modeMatrix->cellWithTag(tag)->setFocusPolicy(Qt::NoFocus);
    for (int tag = 0; tag <= 1; ++tag)
        trigMatrix->cellWithTag(tag)->setFocusPolicy(Qt::NoFocus);
    scientific->setFocusPolicy(Qt::NoFocus);
    listMode->setFocusPolicy(Qt::NoFocus);
    // The mode matrix is left out because it lies within the compact width.
    m_wideOnly << trigMatrix << scientific << listMode;

    m_controls.modeMatrix = modeMatrix;
    m_controls.trigMode = trigMatrix;
    m_controls.scientific = scientific;
    m_controls.listMode = listMode;
}

void KeypadWindow::buildTape()
{
    m_leftDrawer = new Drawer(this, Drawer::Edge::Left);
    m_leftDrawer->drawerWindow()->setObjectName(QStringLiteral("leftDrawer"));
    m_rightDrawer = new Drawer(this, Drawer::Edge::Right, 260);
    m_rightDrawer->drawerWindow()->setObjectName(QStringLiteral("rightDrawer"));

    QWidget* panel = m_rightDrawer->contentView();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tapeView = new TapeTextView(panel);
    m_tapeView->setObjectName(QStringLiteral("tape"));
    layout->addWidget(m_tapeView);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Clear"), panel);
    auto* print = new QPushButton(QStringLiteral("Print\u2026"), panel);
    auto* save = new QPushButton(QStringLiteral("Save\u2026"), panel);
    buttons->addWidget(clear);
    buttons->addWidget(print);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Gives the tape its title line. The TapeView is created afterwards and so does not receive
    // this reset signal.
    m_tape->clear();
    m_tapeActions = new TapeView(m_tape, m_tapeView, this, m_messageBox, this);
    connect(clear, &QPushButton::clicked, m_tape, &TapeManager::clear);
    connect(print, &QPushButton::clicked, m_tapeActions, &TapeView::print);
    connect(save, &QPushButton::clicked, m_tapeActions, &TapeView::save);

    QPushButton* tapeKey = key(QStringLiteral("Tape"));
    // The click only asks the drawer to toggle; openChanged then sets the key to the drawer's
    // actual state, so the key stays right when the drawer is opened by other means, such as the
    // menu.
    connect(tapeKey, &QPushButton::clicked, m_rightDrawer, &Drawer::toggle);
    connect(m_rightDrawer, &Drawer::openChanged, tapeKey, &QPushButton::setChecked);
}

void KeypadWindow::buildMenus()
{
    m_menuBar = new QMenuBar(this);

    QMenu* app = m_menuBar->addMenu(QStringLiteral("&Tallyo"));
    m_preferencesAction = app->addAction(QStringLiteral("Preferences\u2026"));
    m_preferencesAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    m_preferencesAction->setMenuRole(QAction::PreferencesRole);
    app->addSeparator();
    m_quitAction = app->addAction(QStringLiteral("Quit Tallyo"));
    m_quitAction->setShortcut(QKeySequence::Quit);
    m_quitAction->setMenuRole(QAction::QuitRole);
    // Queued, so the quit happens on a later turn of the event loop, once the menu has finished
    // handling the click.
    connect(m_quitAction, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    m_copyAction = edit->addAction(QStringLiteral("Copy"));
    m_copyAction->setShortcut(QKeySequence::Copy);
    connect(m_copyAction, &QAction::triggered, this, &KeypadWindow::copyNum);

    m_viewMenu = m_menuBar->addMenu(QStringLiteral("&View"));
    m_growShrinkAction = m_viewMenu->addAction(QStringLiteral("Wide Keypad"));
    m_growShrinkAction->setCheckable(true);
    m_tapeAction = m_viewMenu->addAction(QStringLiteral("Tape"));
    m_tapeAction->setCheckable(true);
    m_tapeAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    connect(m_tapeAction, &QAction::triggered, m_rightDrawer, &Drawer::toggle);
    connect(m_rightDrawer, &Drawer::openChanged, m_tapeAction, &QAction::setChecked);

    // The wide layout's switches, reachable in the compact one too.
    m_viewMenu->addSeparator();
    m_listModeAction = m_viewMenu->addAction(QStringLiteral("List Mode"));
    m_listModeAction->setCheckable(true);
    m_scientificAction = m_viewMenu->addAction(QStringLiteral("Scientific Notation"));
    m_scientificAction->setCheckable(true);
    auto* angle = new QActionGroup(this);
    m_degreesAction = m_viewMenu->addAction(QStringLiteral("Degrees"));
    m_radiansAction = m_viewMenu->addAction(QStringLiteral("Radians"));
    for (QAction* unit : {m_degreesAction, m_radiansAction}) {
        unit->setCheckable(true);
        angle->addAction(unit);
    }
    connect(m_listModeAction, &QAction::triggered, m_engine, &CommandGatherer::setListMode);
    connect(m_scientificAction, &QAction::triggered, m_engine, &CommandGatherer::setScientific);
    connect(m_degreesAction, &QAction::triggered, m_engine, [this] { m_engine->setDegrees(true); });
    connect(m_radiansAction, &QAction::triggered, m_engine, [this] { m_engine->setDegrees(false); });
}

void KeypadWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A child that already holds the window's focus keeps it; otherwise the window takes it, so
    // that keys reach keyPressEvent from the start.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void KeypadWindow::takeKeyboardBack()
{
    // After the menu closes, and unless another menu of the bar opened in its place, the menu
    // bar leaves its keyboard mode when it loses the focus to the window.
    QTimer::singleShot(0, this, [this] {
        // Waiting one turn of the event loop lets this test see a neighbouring menu that opened
        // meanwhile. A window that is no longer active does not ask for the focus.
        if (!QApplication::activePopupWidget() && isActiveWindow())
            setFocus(Qt::PopupFocusReason);
    });
}

bool KeypadWindow::eventFilter(QObject* watched, QEvent* event)
{
    // With a menu open, Escape is left to that menu; the engine is cleared when just the bar holds
    // the keyboard.
    if (watched == m_menuBar && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !QApplication::activePopupWidget()) {
        m_engine->clear();
        // The bar then leaves its keyboard mode and hands the focus back.
        return false;
    }
    if (event->type() == QEvent::KeyPress
        && (watched == m_leftDrawer->drawerWindow() || watched == m_rightDrawer->drawerWindow())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Marked accepted first, because QWidget::keyPressEvent, called at the end of
        // keyPressEvent, ignores a key that no command used. The flag then tells the two apart: a
        // used key stops here, an unused one goes on to the drawer.
        key->accept();
        keyPressEvent(key);
        return key->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}

void KeypadWindow::keyPressEvent(QKeyEvent* event)
{
    CommandGatherer* e = m_engine;
    // Comes first, so that the copy shortcut is not looked at as a typed character.
    if (event->matches(QKeySequence::Copy)) {
        copyNum();
        return;
    }
    // Operators go by key code, so the main keys and the number pad act alike; a comma counts as a
    // decimal point.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal: e->enter(); return;
    case Qt::Key_Escape: e->clear(); return;
    case Qt::Key_Plus: e->commandPlus(); return;
    case Qt::Key_Minus: e->commandMinus(); return;
    case Qt::Key_Asterisk: e->commandTimes(); return;
    case Qt::Key_Slash: e->commandDiv(); return;
    case Qt::Key_Period:
    case Qt::Key_Comma: e->commandDecimal(); return;
    case Qt::Key_AsciiCircum: e->commandPwr(); return;
    default: break;
    }
    // Upper case lets a to f stand for the hexadecimal digits. Keys without text, such as Shift,
    // and texts of several characters fail the length test.
    const QString typed = event->text().toUpper();
    if (typed.size() == 1) {
        const QChar c = typed.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            static constexpr void (CommandGatherer::*digits[10])() = {
                &CommandGatherer::command0, &CommandGatherer::command1, &CommandGatherer::command2,
                &CommandGatherer::command3, &CommandGatherer::command4, &CommandGatherer::command5,
                &CommandGatherer::command6, &CommandGatherer::command7, &CommandGatherer::command8,
                &CommandGatherer::command9};
            (e->*digits[c.digitValue()])();
            return;
        }
        // In the other modes a typed letter runs no command, even where its key is enabled for
        // clicks. C gives index 2 and so commandC.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F') && e->getMode() == modeType::hex) {
            static constexpr void (CommandGatherer::*letters[6])() = {
                &CommandGatherer::commandA, &CommandGatherer::commandB, &CommandGatherer::commandC,
                &CommandGatherer::commandD, &CommandGatherer::commandE, &CommandGatherer::commandF};
            (e->*letters[c.unicode() - 'A'])();
            return;
        }
    }
    // Ignores the event, which eventFilter reads as unused.
    QWidget::keyPressEvent(event);
}
