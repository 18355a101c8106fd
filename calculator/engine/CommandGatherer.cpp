/*
 * Keeps the calculator's current number, its mode and switches, and the text that shows the
 * number. A value is stored in one of two places depending on whether a command is pending, then
 * formatted for the mode and announced by a signal, at once through setValue() or on demand
 * through setValueLater(), display() and showDisplay(). Changes of mode or notation format the
 * stored number anew and pass the settings on to the list. The tape, recorder, list and constants
 * are optional, and each is tested before use.
 */
#include "CommandGatherer.h"

#include "CNumberFormat.h"
#include "ConstantsTarget.h"
#include "NumberList.h"
#include "ScriptRecorder.h"
#include "ScriptText.h"
#include "TapeManager.h"

#include <cstdlib>
#include <random>

CommandGatherer::CommandGatherer(QObject* parent)
    : QObject(parent)
    , m_display(QStringLiteral("0"))
{
    setDigits(0);
    // Seeded from the system's entropy so two launches draw different numbers.
    std::srand(std::random_device{}());
}

// A new list gets the current settings at once, since it would otherwise wait for the next change
// of mode or notation.
void CommandGatherer::setList(NumberList* list)
{
    m_list = list;
    if (m_list)
        m_list->updateMode(m_mode, m_scientific);
}

QString CommandGatherer::letterTitle(int key) const
{
    static const char* const hex[6] = {"A", "B", "C", "D", "E", "F"};
    // The last two titles are not ASCII, which is why the titles are read as UTF-8.
    static const char* const bin[6] = {"&", "|", "^", "~", "\u00ab", "\u00bb"};
    if (key < 0 || key > 5)
        return {};
    switch (m_mode) {
    case modeType::hex: return QString::fromUtf8(hex[key]);
    case modeType::bin: return QString::fromUtf8(bin[key]);
    case modeType::dec:
    case modeType::oct: break;
    }
    return {};
}

// Must name the same modes for which letterTitle() returns titles.
bool CommandGatherer::lettersEnabled() const
{
    return m_mode == modeType::hex || m_mode == modeType::bin;
}

void CommandGatherer::setRecording(bool recording)
{
    m_recording = recording;
    m_entered = false;
}

// Clearing both flags drops a number still waiting from setValueLater(), so it cannot replace this
// text later.
void CommandGatherer::setDisplayText(const QString& text)
{
    m_displayStale = false;
    m_displayUnshown = false;
    m_display = text;
    emit displayChanged(m_display);
}

// Formats a waiting number on the first read and keeps the text. The unshown flag stays set, so
// showDisplay() still sends its signal after such a read.
const QString& CommandGatherer::display() const
{
    if (m_displayStale) {
        m_display = formatted(m_staleNumber, m_staleShown);
        m_displayStale = false;
    }
    return m_display;
}

void CommandGatherer::showDisplay()
{
    if (!m_displayUnshown)
        return;
    m_displayUnshown = false;
    emit displayChanged(display());
}

// Unlike the display, the pending text is announced only when it changes.
void CommandGatherer::setPendingText(const QString& text)
{
    if (m_pending == text)
        return;
    m_pending = text;
    emit pendingChanged(m_pending);
}

void CommandGatherer::tape(const QString& text)
{
    if (m_tape)
        m_tape->addText(text);
}

void CommandGatherer::record(const QString& word)
{
    if (m_recording && m_recorder)
        m_recorder->addCommand(word);
}

void CommandGatherer::record(const QString& word, const QString& target)
{
    if (m_recording && m_recorder)
        m_recorder->addCommand(word, target);
}

void CommandGatherer::record(const QString& word, const QString& target, const QString& arg)
{
    if (m_recording && m_recorder)
        m_recorder->addCommand(word, target, arg);
}

void CommandGatherer::record(const QString& word, const QString& target, const QString& arg, const QString& mod)
{
    if (m_recording && m_recorder)
        m_recorder->addCommand(word, target, arg, mod);
}

QString CommandGatherer::operandText(double value)
{
    // Scripts read operands as decimal, so base-N or six-digit text would not replay the value.
    return ScriptText::operandText(value);
}

// The exponent format needs decimal mode, sciOn() and no new entry under way; the other modes
// ignore the notation switch.
CommandGatherer::Shown CommandGatherer::shownFormat() const
{
    switch (m_mode) {
    case modeType::dec: return sciOn() && !m_newEntry ? Shown::e : Shown::g9;
    case modeType::hex: return Shown::hex;
    case modeType::oct: return Shown::oct;
    case modeType::bin: return Shown::bin;
    }
    return Shown::g9;
}

QString CommandGatherer::formatted(double number, Shown shown)
{
    switch (shown) {
    case Shown::g9: return CNumberFormat::g(number, 9);
    case Shown::e: return CNumberFormat::e(number);
    case Shown::hex: return hexString(number);
    case Shown::oct: return octString(number);
    case Shown::bin: return binString(number);
    }
    return {};
}

void CommandGatherer::numberToTextBox(double number)
{
    setDisplayText(formatted(number, shownFormat()));
}

// Reads the number back from the shown text, not from the stored value, so digits lost in
// formatting are missing here. display() first brings a waiting number up to date.
double CommandGatherer::numberFromTextBox() const
{
    return numberConvert(display(), m_mode, sciOn());
}

// Has to choose between the two values by the same test as setStoredValue(), or a number would be
// read from a place it was not written to.
double CommandGatherer::getValue() const
{
    return m_command != commandType::none ? m_cmdValue : m_curValue;
}

void CommandGatherer::setValue(double value)
{
    setStoredValue(value);
    m_output = false;
    // Cleared before formatting, because shownFormat() does not choose the exponent format while
    // m_newEntry is set.
    m_newEntry = false;
    m_decimalIn = false;
    numberToTextBox(value);
}

// Stores the value at once but puts off the formatting and the signal. After a thousand calls with
// no read in between, one showDisplay() formats just the last number and emits once.
void CommandGatherer::setValueLater(double value)
{
    setStoredValue(value);
    m_output = false;
    m_newEntry = false;
    m_decimalIn = false;
    // The format is chosen now, from the switches as they are now.
    m_staleShown = shownFormat();
    m_staleNumber = value;
    m_displayStale = true;
    m_displayUnshown = true;
}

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

// The signal goes out even if the switch keeps its value; the stored number and the display are
// left alone.
void CommandGatherer::setDegrees(bool degrees)
{
    m_degrees = degrees;
    emit switchesChanged();
}

void CommandGatherer::setListMode(bool on)
{
    m_listMode = on;
    emit switchesChanged();
}

void CommandGatherer::setInverse(bool on)
{
    m_inverse = on;
    emit switchesChanged();
}

void CommandGatherer::setHyperbolic(bool on)
{
    m_hyperbolic = on;
    emit switchesChanged();
}

void CommandGatherer::setScientific(bool on)
{
    m_scientific = on;
    // Writes the stored number back unchanged so that its text follows the new notation. This also
    // ends a new entry and clears the decimal-point flag.
    setValue(getValue());
    if (m_list)
        m_list->updateMode(m_mode, m_scientific);
    tape(on ? QStringLiteral("\rScientific notation on.\r") : QStringLiteral("\rScientific notation off.\r"));
    emit switchesChanged();
}

void CommandGatherer::setMode(modeType mode)
{
    // The rows are picked by int(mode), so they must stay in the order of the modeType values.
    static const struct {
        const char* tapeText;
        const char* target;
    } switches[] = {
        {"\rSwitching to decimal.\r", "dec"},
        {"\rSwitching to hexadecimal.\r", "hex"},
        {"\rSwitching to octal.\r", "oct"},
        {"\rSwitching to binary.\r", "bin"},
    };

    m_mode = mode;
    tape(QString::fromUtf8(switches[int(mode)].tapeText));
    emit modeChanged(m_mode);
    record(QStringLiteral("mode"), QString::fromLatin1(switches[int(mode)].target));

    // Starts from the stored number, not the text: m_mode has already changed, so a decimal "10"
    // still on display would be read in the new base.
    setValue(getValue());

    setDigits(CNumberFormat::leadingDouble(display()) == 0 ? 0 : int(display().size()));

    if (m_constants)
        m_constants->setMode(int(mode));
    if (m_list)
        m_list->updateMode(m_mode, m_scientific);
}
