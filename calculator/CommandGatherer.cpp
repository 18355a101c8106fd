/*
 * Keeps the calculator's working value and passes each change of it, or of its notation, to the
 * display, tape, script recorder and status lights. The value lives in one of two stored doubles,
 * picked by whether a command is pending, and the display text is formatted from it in the base
 * and notation the controls show at that moment. The mode and scientific handlers therefore run
 * after their control has changed: they store the value again to redraw it, then bring the list
 * and the lights into line. The widgets arrive through setOutlets, and until then the display and
 * tape helpers do nothing.
 */
#include "CommandGatherer.h"

#include "CNumberFormat.h"
#include "ConstantsTarget.h"
#include "ControlState.h"
#include "NumberList.h"
#include "PullDownButton.h"
#include "RadioMatrix.h"
#include "ScriptRecorder.h"
#include "ScriptText.h"
#include "TapeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <random>

CommandGatherer::CommandGatherer(QObject* parent) : QObject(parent)
{
    setDigits(0);
    // Seeded from the system's entropy so two launches draw different numbers.
    std::srand(std::random_device{}());
}

void CommandGatherer::setOutlets(const CommandGathererOutlets& outlets)
{
    o = outlets;
}

bool CommandGatherer::deg() const
{
    // Tag 1 is degrees and tag 0 radians, as in updateLights; with no matrix the answer is false.
    return o.trigMode && o.trigMode->selectedTag() == 1;
}

modeType CommandGatherer::getMode() const
{
    // Without a matrix the tag falls back to 1, the decimal row of the table in changeMode.
    return modeForTag(o.modeMatrix ? o.modeMatrix->selectedTag() : 1);
}

void CommandGatherer::setRecording(bool recording)
{
    m_recording = recording;
    // Cleared when recording stops as well as when it starts, so no entry state carries over
    // between recordings.
    m_entered = false;
}

// Only stores the colours; the lights take them at the next updateLights.
void CommandGatherer::lightColorsOn(const QColor& on, const QColor& off)
{
    m_onC = on;
    m_offC = off;
}

bool CommandGatherer::listOn() const
{
    return ControlState::state(o.listMode) == 1;
}

bool CommandGatherer::sciOn() const
{
    return ControlState::state(o.scientific) == 1;
}

QString CommandGatherer::displayText() const
{
    return o.textBox ? o.textBox->text() : QString();
}

void CommandGatherer::setDisplayText(const QString& text)
{
    if (o.textBox)
        o.textBox->setText(text);
}

void CommandGatherer::tape(const QString& text)
{
    if (o.tapeManager)
        o.tapeManager->addText(text);
}

void CommandGatherer::record(const QString& word)
{
    if (m_recording && o.recorder)
        o.recorder->addCommand(word);
}

void CommandGatherer::record(const QString& word, const QString& target)
{
    if (m_recording && o.recorder)
        o.recorder->addCommand(word, target);
}

void CommandGatherer::record(const QString& word, const QString& target, const QString& arg)
{
    if (m_recording && o.recorder)
        o.recorder->addCommand(word, target, arg);
}

void CommandGatherer::record(const QString& word, const QString& target, const QString& arg, const QString& mod)
{
    if (m_recording && o.recorder)
        o.recorder->addCommand(word, target, arg, mod);
}

QString CommandGatherer::operandText(double value)
{
    // Scripts read operands as decimal, so base-N or six-digit text would not replay the value.
    return ScriptText::operandText(value);
}

void CommandGatherer::numberToTextBox(double number)
{
    switch (getMode()) {
    case modeType::dec:
        // While a new entry is under way, decimal text stays in plain notation even with
        // scientific on.
        setDisplayText(sciOn() && !m_newEntry ? CNumberFormat::e(number) : CNumberFormat::g(number, 9));
        break;
    case modeType::hex: setDisplayText(hexString(number)); break;
    case modeType::oct: setDisplayText(octString(number)); break;
    case modeType::bin: setDisplayText(binString(number)); break;
    }
}

// Reads the text in the base selected now, so it suits only text written in that same base.
double CommandGatherer::numberFromTextBox() const
{
    return numberConvert(displayText(), getMode(), sciOn());
}

double CommandGatherer::getValue() const
{
    return m_command != commandType::none ? m_cmdValue : m_curValue;
}

void CommandGatherer::setValue(double value)
{
    // Store first, then clear the entry flags, then draw: numberToTextBox reads m_newEntry, and a
    // flag still set would keep scientific notation off the display.
    setStoredValue(value);
    m_output = false;
    m_newEntry = false;
    m_decimalIn = false;
    numberToTextBox(value);
}

// Changes the slot getValue reads, leaving display and entry flags alone. With a command pending
// that is m_cmdValue, and m_curValue is kept.
void CommandGatherer::setStoredValue(double value)
{
    if (m_command != commandType::none)
        m_cmdValue = value;
    else
        m_curValue = value;
}

void CommandGatherer::newEntry()
{
    m_newEntry = true;
}

void CommandGatherer::copyNum()
{
    // Copies the text as shown, in the current base and rounding, not the stored double.
    QApplication::clipboard()->setText(displayText());
}

void CommandGatherer::updateMem()
{
    static const char* const titles[] = {"M+", "M-", "MR", "MC"};
    for (int menu = 0; menu < 4; ++menu) {
        PullDownButton* button = o.memoryMenus[menu];
        if (!button)
            continue;
        // The menu is rebuilt whole, title at index 0, so that memory n sits at index n and shows
        // m_memory[n - 1].
        button->removeAllItems();
        button->insertItem(QString::fromLatin1(titles[menu]), 0);
        for (int n = 1; n <= 5; ++n)
            button->insertItem(QStringLiteral("Memory %1:%2").arg(n).arg(CNumberFormat::g(m_memory[n - 1])), n);
    }
}

void CommandGatherer::updateLights()
{
    // A light with empty text is skipped here and in relabel, so a blanked light stays blank.
    auto colour = [this](QLabel* light, bool on) {
        if (light && !light->text().isEmpty())
            ControlState::setTextColor(light, on ? m_onC : m_offC);
    };
    auto relabel = [](QLabel* light, const QString& text) {
        if (light && !light->text().isEmpty() && !text.isNull())
            light->setText(text);
    };

    colour(o.lightList, listOn());

    static const char* const modeNames[] = {"Dec", "Hex", "Oct", "Bin"};
    colour(o.lightMode, true);
    // The enumerators of modeType must run dec, hex, oct, bin from 0 to match this array.
    relabel(o.lightMode, QString::fromLatin1(modeNames[int(getMode())]));

    colour(o.lightSci, sciOn());

    const int trigTag = o.trigMode ? o.trigMode->selectedTag() : -1;
    colour(o.lightTrig, true);
    // Any tag but 0 or 1 gives a null string, which relabel ignores, so the old label stays.
    relabel(o.lightTrig, trigTag == 0 ? QStringLiteral("Rad") : trigTag == 1 ? QStringLiteral("Deg") : QString());

    colour(o.lightInv, ControlState::state(o.invButton) == 1);
    colour(o.lightHyp, ControlState::state(o.hypButton) == 1);

    ControlState::setTextColor(o.message, m_onC);
}

void CommandGatherer::changeSci()
{
    // Redraws the same value in the new notation.
    setValue(getValue());
    if (o.list)
        o.list->updateMode();
    const int state = ControlState::state(o.scientific);
    if (state == 1)
        tape(QStringLiteral("\rScientific notation on.\r"));
    else if (state == 0)
        tape(QStringLiteral("\rScientific notation off.\r"));
    updateLights();
}

void CommandGatherer::changeMode()
{
    struct ModeSwitch {
        const char* tapeText;
        bool keysEnabled;
        const char* titles[6];
        const char* target;
    };
    // Indexed by tag - 1, so tag 2 picks hexadecimal. Binary reuses the six letter keys for
    // operators; decimal and octal blank and disable them.
    static const ModeSwitch switches[] = {
        {"\rSwitching to decimal.\r", false, {"", "", "", "", "", ""}, "dec"},
        {"\rSwitching to hexadecimal.\r", true, {"A", "B", "C", "D", "E", "F"}, "hex"},
        {"\rSwitching to octal.\r", false, {"", "", "", "", "", ""}, "oct"},
        {"\rSwitching to binary.\r", true, {"&", "|", "^", "~", "\u00ab", "\u00bb"}, "bin"},
    };

    const int tag = o.modeMatrix ? o.modeMatrix->selectedTag() : -1;
    if (tag >= 1 && tag <= 4) {
        const ModeSwitch& s = switches[tag - 1];
        tape(QString::fromUtf8(s.tapeText));
        for (int i = 0; i < 6; ++i) {
            if (QPushButton* key = o.letterButtons[i]) {
                key->setEnabled(s.keysEnabled);
                key->setText(QString::fromUtf8(s.titles[i]));
                key->update();
            }
        }
        record(QStringLiteral("mode"), QString::fromLatin1(s.target));
    }

    // Starts from the stored double, not the display: the matrix already holds the new mode, so a
    // decimal 255 still on screen would be read as hexadecimal 597.
    setValue(getValue());

    const QString shown = displayText();
    // The digit count follows the rewritten text, so it must come after setValue. Every character
    // counts, the point too: 12.5 gives 4, while a display reading zero gives 0.
    setDigits(CNumberFormat::leadingDouble(shown) == 0 ? 0 : int(shown.size()));

    if (o.window)
        o.window->update();
    if (o.constants)
        o.constants->setMode(tag - 1);
    if (o.list)
        o.list->updateMode();
    updateLights();
}
