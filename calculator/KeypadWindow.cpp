/*
 * Builds the calculator's main window and turns clicks and typed keys into calls on one
 * CommandGatherer. The constructor runs the build functions, which create the widgets and record
 * in m_outlets those that are shared with the engine; that struct has to be filled before it is
 * handed over and before the selectors are connected from it. Keys made by addKey are connected to
 * the engine at once, the selectors, check boxes and memory menus afterwards. Typed keys take a
 * second route through keyPressEvent, which calls engine methods directly. No arithmetic is done
 * here.
 */
#include "KeypadWindow.h"

#include "ControlState.h"
#include "PullDownButton.h"
#include "RadioMatrix.h"
#include "TapeManager.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Scaling the label's own font keeps a light in proportion to the platform font: at 10 points the
// light gets 8.
QLabel* makeLight(const QString& text, QWidget* parent)
{
    auto* light = new QLabel(text, parent);
    light->setAlignment(Qt::AlignCenter);
    QFont font = light->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    light->setFont(font);
    return light;
}

} // namespace

// The engine is created in the initializer list because addKey already connects to m_engine while
// the panels are being built.
KeypadWindow::KeypadWindow(QWidget* parent)
    : QWidget(parent), m_engine(new CommandGatherer(this))
{
    setWindowTitle(QStringLiteral("Tallyo"));
    m_outlets.window = this;

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(4);
    top->addWidget(buildDisplay());
    top->addWidget(buildLights());

    auto* body = new QHBoxLayout;
    body->setSpacing(6);
    // Top alignment keeps the keypad and the scientific panel at their own heights when one is
    // taller than the other, so their first rows stay level.
    body->addWidget(buildKeypad(), 0, Qt::AlignTop);
    m_scientificPanel = buildScientificPanel();
    body->addWidget(m_scientificPanel, 0, Qt::AlignTop);
    top->addLayout(body);
    top->addStretch(1);

    // The tape manager needs both text widgets: m_messageBox was set by buildDisplay and
    // m_tapeView is set by this call, so it can only be created after the two.
    m_tapePanel = buildTapePanel();
    m_tape = new TapeManager(m_tapeView, m_tapePanel, m_messageBox, this);
    m_outlets.tapeManager = m_tape;
    m_outlets.message = m_messageBox;

    // The build functions must all have run by now, because the calls at the end of this
    // constructor put the engine to work at once.
    m_engine->setOutlets(m_outlets);

    // Connected only after buildScientificPanel has selected its starting cells, so those
    // selections cause no engine call.
    connect(m_outlets.modeMatrix, &RadioMatrix::changed, m_engine, &CommandGatherer::changeMode);
    connect(m_outlets.trigMode, &RadioMatrix::changed, m_engine, &CommandGatherer::updateLights);
    // A check box emits clicked for the user's presses but not for setChecked, so code that sets
    // the box does not come back into changeSci.
    connect(m_outlets.scientific, &QCheckBox::clicked, m_engine, &CommandGatherer::changeSci);
    connect(m_outlets.listMode, &QCheckBox::clicked, m_engine, &CommandGatherer::updateLights);
    connect(m_outlets.invButton, &QAbstractButton::clicked, m_engine, &CommandGatherer::updateLights);
    connect(m_outlets.hypButton, &QAbstractButton::clicked, m_engine, &CommandGatherer::updateLights);
    // Entry i serves memoryMenus[i], so the top menu runs commandMPlus and the bottom one
    // commandMC. Reordering this table or the menus alone would silently swap the actions.
    static constexpr void (CommandGatherer::*memoryActions[4])() = {
        &CommandGatherer::commandMPlus, &CommandGatherer::commandMMinus,
        &CommandGatherer::commandMR, &CommandGatherer::commandMC};
    for (int i = 0; i < 4; ++i)
        connect(m_outlets.memoryMenus[i], &PullDownButton::activated, m_engine, memoryActions[i]);

    // No selector signal has fired yet, so the starting display, mode and memory state are set by
    // explicit calls. They come after setOutlets, which gives the engine its widgets.
    m_engine->numberToTextBox(0);
    m_engine->changeMode();
    m_engine->updateMem();
}

// Makes a key, places it, connects it and files it under its title, where key() finds it. Titles
// must be unique across both grids: a repeated one would replace the earlier entry in m_keys,
// although both buttons would still work. The button has no parent here; it gets one from the
// widget whose layout holds the grid.
QPushButton* KeypadWindow::addKey(QGridLayout* grid, const QString& title, int row, int column,
                                  void (CommandGatherer::*action)(), int rowSpan, int columnSpan)
{
    auto* key = new QPushButton(title);
    // A key that takes no focus does not become the target of the keyboard when clicked, so a
    // later Return or Space does not press it again.
    key->setFocusPolicy(Qt::NoFocus);
    key->setMinimumSize(30, 24);
    key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    grid->addWidget(key, row, column, rowSpan, columnSpan);
    // A null action leaves the wiring to the caller, as for Inv, Hyp and Tape, which are toggles.
    if (action)
        connect(key, &QPushButton::clicked, m_engine, action);
    m_keys.insert(title, key);
    return key;
}

// Puts the number and a smaller message line in one white frame, with the operator field and the
// width button beside it. The line edits are read-only and take no focus, so typing goes to the
// window's key handling and not into their text.
QWidget* KeypadWindow::buildDisplay()
{
    auto* area = new QWidget(this);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    m_textBack = new QFrame(area);
    m_textBack->setFrameShape(QFrame::StyledPanel);
    ControlState::setBackgroundColor(m_textBack, Qt::white);
    auto* displayLayout = new QVBoxLayout(m_textBack);
    displayLayout->setContentsMargins(4, 2, 4, 2);
    displayLayout->setSpacing(0);

    auto* textBox = new QLineEdit(m_textBack);
    textBox->setObjectName(QStringLiteral("display"));
    textBox->setReadOnly(true);
    textBox->setFocusPolicy(Qt::NoFocus);
    textBox->setFrame(false);
    textBox->setAlignment(Qt::AlignRight);
    textBox->setAttribute(Qt::WA_TranslucentBackground);
    // With transparent line edits the frame's background shows through, so coloring m_textBack
    // colors the whole display at once.
    textBox->setStyleSheet(QStringLiteral("background: transparent"));
    displayLayout->addWidget(textBox);

    m_messageBox = new QLineEdit(m_textBack);
    m_messageBox->setObjectName(QStringLiteral("message"));
    m_messageBox->setReadOnly(true);
    m_messageBox->setFocusPolicy(Qt::NoFocus);
    m_messageBox->setFrame(false);
    m_messageBox->setStyleSheet(QStringLiteral("background: transparent"));
    QFont small = m_messageBox->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_messageBox->setFont(small);
    displayLayout->addWidget(m_messageBox);
    layout->addWidget(m_textBack, 1);

    auto* side = new QVBoxLayout;
    auto* pending = new QLineEdit(area);
    pending->setObjectName(QStringLiteral("pendingOperator"));
    pending->setReadOnly(true);
    pending->setFocusPolicy(Qt::NoFocus);
    pending->setAlignment(Qt::AlignCenter);
    pending->setFixedWidth(34);
    side->addWidget(pending);
    m_growShrink = new QPushButton(QStringLiteral("\u2194"), area);
    m_growShrink->setObjectName(QStringLiteral("growShrink"));
    m_growShrink->setFocusPolicy(Qt::NoFocus);
    m_growShrink->setFixedWidth(34);
    m_growShrink->setToolTip(QStringLiteral("Wide or compact keypad"));
    side->addWidget(m_growShrink);
    layout->addLayout(side);

    // The two outlet names are easily confused: textBox is the large number display, text is the
    // narrow operator field at the side.
    m_outlets.textBox = textBox;
    m_outlets.text = pending;
    return area;
}

QWidget* KeypadWindow::buildLights()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_outlets.lightList = makeLight(QStringLiteral("Batch"), row);
    m_outlets.lightMode = makeLight(QStringLiteral("Mode"), row);
    m_outlets.lightSci = makeLight(QStringLiteral("Sci"), row);
    m_outlets.lightTrig = makeLight(QStringLiteral("Trig"), row);
    m_outlets.lightInv = makeLight(QStringLiteral("Inv"), row);
    m_outlets.lightHyp = makeLight(QStringLiteral("Hyp"), row);
    // This list sets the order from left to right on screen; the order of creation above has no
    // effect on it.
    for (QLabel* light : {m_outlets.lightList, m_outlets.lightMode, m_outlets.lightSci, m_outlets.lightTrig,
                          m_outlets.lightInv, m_outlets.lightHyp})
        layout->addWidget(light);
    return row;
}

// Column 0 holds the six letter keys, columns 1 to 3 hold the digits and the point in rows 1 to 4,
// and column 4 holds operators with the Tape key below them.
QWidget* KeypadWindow::buildKeypad()
{
    auto* pad = new QWidget(this);
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);

    static constexpr void (CommandGatherer::*letterActions[6])() = {
        &CommandGatherer::commandA, &CommandGatherer::commandB, &CommandGatherer::commandC,
        &CommandGatherer::commandD, &CommandGatherer::commandE, &CommandGatherer::commandF};
    for (int i = 0; i < 6; ++i) {
        // The titles are keyA to keyF because a bare "C" would collide in m_keys with the clear
        // key below. The letter is counted up from A, so i = 2 gives keyC and commandC.
        const QString id = QStringLiteral("key") + QChar(u'A' + i);
        QPushButton* key = addKey(grid, id, i, 0, letterActions[i]);
        key->setObjectName(id);
        m_outlets.letterButtons[i] = key;
    }

    addKey(grid, QStringLiteral("C"), 0, 1, &CommandGatherer::clear);
    addKey(grid, QStringLiteral("\u00b1"), 0, 2, &CommandGatherer::commandSign);
    addKey(grid, QStringLiteral("\u00f7"), 0, 3, &CommandGatherer::commandDiv);
    addKey(grid, QStringLiteral("x"), 0, 4, &CommandGatherer::commandTimes);

    static constexpr void (CommandGatherer::*digitActions[10])() = {
        &CommandGatherer::command0, &CommandGatherer::command1, &CommandGatherer::command2,
        &CommandGatherer::command3, &CommandGatherer::command4, &CommandGatherer::command5,
        &CommandGatherer::command6, &CommandGatherer::command7, &CommandGatherer::command8,
        &CommandGatherer::command9};
    // Places the digits as on a telephone turned upside down, with 1 at the bottom left. For d = 5
    // the row is 3 - 4 / 3 = 2 and the column 1 + 4 % 3 = 2; for d = 9 they are 3 - 8 / 3 = 1 and
    // 1 + 8 % 3 = 3. The integer division is what groups the digits in threes.
    for (int d = 1; d <= 9; ++d)
        addKey(grid, QString::number(d), 3 - (d - 1) / 3, 1 + (d - 1) % 3, digitActions[d]);
    // The 0 key covers columns 1 and 2, which is why the point stands in column 3.
    addKey(grid, QStringLiteral("0"), 4, 1, digitActions[0], 1, 2);
    addKey(grid, QStringLiteral("."), 4, 3, &CommandGatherer::commandDecimal);

    addKey(grid, QStringLiteral("-"), 1, 4, &CommandGatherer::commandMinus);
    addKey(grid, QStringLiteral("+"), 2, 4, &CommandGatherer::commandPlus);
    // Two rows high, so it fills rows 3 and 4 and ends level with the 0 key.
    addKey(grid, QStringLiteral("="), 3, 4, &CommandGatherer::enter, 2, 1);

    // Rnd is wired to commandRound, while commandRnd belongs to the "?" key of the scientific
    // panel. Go by the pointer when moving either one.
    addKey(grid, QStringLiteral("Rnd"), 5, 1, &CommandGatherer::commandRound);
    addKey(grid, QStringLiteral("\u03c0"), 5, 2, &CommandGatherer::commandPi);
    addKey(grid, QStringLiteral("e"), 5, 3, &CommandGatherer::commande);
    QPushButton* tapeKey = addKey(grid, QStringLiteral("Tape"), 5, 4, nullptr);
    tapeKey->setCheckable(true);
    connect(tapeKey, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            // Moved before it is shown, so the panel does not appear elsewhere first.
            // frameGeometry includes the window frame: if that ends at x = 500, the tape starts at
            // x = 504, level with the top.
            m_tapePanel->move(frameGeometry().topRight() + QPoint(4, 0));
            m_tapePanel->show();
        } else {
            m_tapePanel->hide();
        }
    });
    return pad;
}

QWidget* KeypadWindow::buildScientificPanel()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* modes = new QHBoxLayout;
    auto* modeMatrix = new RadioMatrix(RadioMatrix::Direction::Vertical, panel);
    modeMatrix->setObjectName(QStringLiteral("modeMatrix"));
    // Cells are identified by tag and not by position. ListManager::getMode also falls back to tag
    // 1 when it has no matrix, so the number given to Dec matters beyond this window.
    modeMatrix->addCell(QStringLiteral("Dec"), 1);
    modeMatrix->addCell(QStringLiteral("Hex"), 2);
    modeMatrix->addCell(QStringLiteral("Oct"), 3);
    modeMatrix->addCell(QStringLiteral("Bin"), 4);
    modeMatrix->selectCellWithTag(1);
    modes->addWidget(modeMatrix);

    auto* trigMatrix = new RadioMatrix(RadioMatrix::Direction::Vertical, panel);
    trigMatrix->setObjectName(QStringLiteral("trigMode"));
    trigMatrix->addCell(QStringLiteral("Rad"), 0);
    trigMatrix->addCell(QStringLiteral("Deg"), 1);
    trigMatrix->selectCellWithTag(1);
    auto* checks = new QVBoxLayout;
    checks->setSpacing(0);
    checks->addWidget(trigMatrix);
    auto* scientific = new QCheckBox(QStringLiteral("Sci"), panel);
    scientific->setObjectName(QStringLiteral("scientific"));
    auto* listMode = new QCheckBox(QStringLiteral("List"), panel);
    listMode->setObjectName(QStringLiteral("listMode"));
    checks->addWidget(scientific);
    checks->addWidget(listMode);
    modes->addLayout(checks);

    auto* memories = new QVBoxLayout;
    memories->setSpacing(2);
    // Slots are filled from top to bottom, so a menu's place on screen decides which entry of
    // memoryActions it runs.
    for (int i = 0; i < 4; ++i) {
        auto* menu = new PullDownButton(panel);
        menu->setFocusPolicy(Qt::NoFocus);
        menu->setMinimumWidth(44);
        memories->addWidget(menu);
        m_outlets.memoryMenus[i] = menu;
    }
    modes->addLayout(memories);
    layout->addLayout(modes);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // Inv and Hyp hold a state and run no command of their own, so they get no action here; the
    // constructor connects their clicks to updateLights.
    QPushButton* inv = addKey(grid, QStringLiteral("Inv"), 0, 0, nullptr);
    QPushButton* hyp = addKey(grid, QStringLiteral("Hyp"), 0, 1, nullptr);
    inv->setCheckable(true);
    hyp->setCheckable(true);
    addKey(grid, QStringLiteral("x\u00b2"), 0, 2, &CommandGatherer::commandSqr);
    addKey(grid, QStringLiteral("\u221ax"), 0, 3, &CommandGatherer::commandSqrt);
    addKey(grid, QStringLiteral("sin"), 1, 0, &CommandGatherer::commandSin);
    addKey(grid, QStringLiteral("cos"), 1, 1, &CommandGatherer::commandCos);
    addKey(grid, QStringLiteral("tan"), 1, 2, &CommandGatherer::commandTan);
    addKey(grid, QStringLiteral("ln"), 1, 3, &CommandGatherer::commandLn);
    addKey(grid, QStringLiteral("csc"), 2, 0, &CommandGatherer::commandCsc);
    addKey(grid, QStringLiteral("sec"), 2, 1, &CommandGatherer::commandSec);
    addKey(grid, QStringLiteral("cot"), 2, 2, &CommandGatherer::commandCot);
    addKey(grid, QStringLiteral("log"), 2, 3, &CommandGatherer::commandLog);
    addKey(grid, QStringLiteral("x^y"), 3, 0, &CommandGatherer::commandPwr);
    addKey(grid, QStringLiteral("y\u221ax"), 3, 1, &CommandGatherer::commandRt);
    addKey(grid, QStringLiteral("EE"), 3, 2, &CommandGatherer::commandEE);
    addKey(grid, QStringLiteral("e^x"), 3, 3, &CommandGatherer::commandEToX);
    addKey(grid, QStringLiteral("Cm"), 4, 0, &CommandGatherer::commandCm);
    addKey(grid, QStringLiteral("Pr"), 4, 1, &CommandGatherer::commandPr);
    // The key map is case-sensitive: "Log" with commandArbLog and "log" with commandLog are two
    // separate entries.
    addKey(grid, QStringLiteral("Log"), 4, 2, &CommandGatherer::commandArbLog);
    addKey(grid, QStringLiteral("1/x"), 4, 3, &CommandGatherer::commandPercent);
    addKey(grid, QStringLiteral("|x|"), 5, 0, &CommandGatherer::commandAbs);
    addKey(grid, QStringLiteral("n!"), 5, 1, &CommandGatherer::commandFactorial);
    addKey(grid, QStringLiteral("\u03c0/2"), 5, 2, &CommandGatherer::commandPi2);
    addKey(grid, QStringLiteral("?"), 5, 3, &CommandGatherer::commandRnd);
    layout->addLayout(grid);

    // The constructor connects from these pointers after this function returns. An outlet left
    // null here would make its connection fail at run time with no more than a warning.
    m_outlets.modeMatrix = modeMatrix;
    m_outlets.trigMode = trigMatrix;
    m_outlets.scientific = scientific;
    m_outlets.listMode = listMode;
    m_outlets.invButton = inv;
    m_outlets.hypButton = hyp;
    return panel;
}

QWidget* KeypadWindow::buildTapePanel()
{
    // Qt::Tool turns the child into a window of its own, which stays hidden until the Tape key
    // shows it and is still deleted with this window.
    auto* panel = new QWidget(this, Qt::Tool);
    panel->setWindowTitle(QStringLiteral("Tape"));
    panel->resize(260, 300);
    auto* layout = new QVBoxLayout(panel);
    m_tapeView = new QPlainTextEdit(panel);
    m_tapeView->setObjectName(QStringLiteral("tape"));
    m_tapeView->setPlainText(QStringLiteral("Tallyo 1.0\n"));
    m_tapeView->moveCursor(QTextCursor::End);
    layout->addWidget(m_tapeView);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Clear"), panel);
    auto* print = new QPushButton(QStringLiteral("Print\u2026"), panel);
    auto* save = new QPushButton(QStringLiteral("Save\u2026"), panel);
    buttons->addWidget(clear);
    buttons->addWidget(print);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // m_tape is still null while these lines run. The lambdas capture this and read the member
    // when clicked, after the constructor has set it; a captured copy of the pointer would stay
    // null.
    connect(clear, &QPushButton::clicked, this, [this] { m_tape->clear(); });
    connect(print, &QPushButton::clicked, this, [this] { m_tape->print(); });
    connect(save, &QPushButton::clicked, this, [this] { m_tape->save(); });
    return panel;
}

// Tries the copy shortcut, then keys known by their code, then the typed character. An event that
// none of them takes goes on to QWidget's default handling.
void KeypadWindow::keyPressEvent(QKeyEvent* event)
{
    CommandGatherer* e = m_engine;
    if (event->matches(QKeySequence::Copy)) {
        e->copyNum();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal: e->enter(); return;
    case Qt::Key_Escape: e->clear(); return;
    case Qt::Key_Plus: e->commandPlus(); return;
    case Qt::Key_Minus: e->commandMinus(); return;
    case Qt::Key_Asterisk: e->commandTimes(); return;
    case Qt::Key_Slash: e->commandDiv(); return;
    // Both signs enter the decimal point, so a keyboard that types a comma there works too.
    case Qt::Key_Period:
    case Qt::Key_Comma: e->commandDecimal(); return;
    case Qt::Key_AsciiCircum: e->commandPwr(); return;
    default: break;
    }
    // Going by the typed text treats the number row and the numeric pad alike, and upper-casing
    // makes "a" and "A" the same hex digit. The length test drops keys that type nothing, such as
    // Shift alone.
    const QString typed = event->text().toUpper();
    if (typed.size() == 1) {
        const QChar c = typed.at(0);
        // The range admits only the ASCII digits, so digitValue returns 0 to 9 and can index the
        // table without a further check.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            static constexpr void (CommandGatherer::*digits[10])() = {
                &CommandGatherer::command0, &CommandGatherer::command1, &CommandGatherer::command2,
                &CommandGatherer::command3, &CommandGatherer::command4, &CommandGatherer::command5,
                &CommandGatherer::command6, &CommandGatherer::command7, &CommandGatherer::command8,
                &CommandGatherer::command9};
            (e->*digits[c.digitValue()])();
            return;
        }
        // Letters are digits only in hex mode; in the other modes they fall through to QWidget.
        // The index counts from A, so B gives 1 and runs commandB.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F') && e->getMode() == modeType::hex) {
            static constexpr void (CommandGatherer::*letters[6])() = {
                &CommandGatherer::commandA, &CommandGatherer::commandB, &CommandGatherer::commandC,
                &CommandGatherer::commandD, &CommandGatherer::commandE, &CommandGatherer::commandF};
            (e->*letters[c.unicode() - 'A'])();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
