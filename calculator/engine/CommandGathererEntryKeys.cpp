// Digits, the point, sign, constants, rounding, binary-mode letter keys and the memories.
#include "CommandGatherer.h"

#include "BitOperations.h"
#include "CNumberFormat.h"
#include "NumberList.h"

#include <cmath>

namespace {

// Keys that edit the number being typed, put a ready value in its place, or transform it. A digit
// or point changes the display text, replacing or extending it as m_output, m_newEntry and
// m_decimalIn direct, and digitKey then reads the whole text back as the stored value. Signs,
// constants and memory recall go through setValue instead. Rotation and rounding first call
// runCommand, so they work on the result of a pending operation, and in list mode they act on the
// list as well. The letter keys choose between these jobs by number mode.
bool isDigitOf(QChar digit, modeType mode)
{
    // Letters count from 10, so B gives 10 + 1 = 11, which only hex accepts. Letters must be
    // capitals: a small a would give 42 and be refused in each mode.
    const int value = digit.isDigit() ? digit.digitValue() : 10 + (digit.unicode() - 'A');
    switch (mode) {
    case modeType::bin: return value < 2;
    case modeType::oct: return value < 8;
    case modeType::dec: return value < 10;
    case modeType::hex: return value < 16;
    }
    return false;
}

} // namespace

// A digit the mode does not have, such as 9 in octal, leaves the text and the flags alone.
void CommandGatherer::digitKey(QChar digit)
{
    const modeType mode = getMode();
    if (isDigitOf(digit, mode)) {
        // The m_decimalIn test protects "0.": it also converts to 0, but typing 5 after it must
        // give "0.5", not "5".
        const bool fromZero = numberConvert(display(), mode, sciOn()) == 0 && !m_decimalIn;
        // A lone 0 is replaced, so 0 then 7 shows "7". Binary appends instead, so 0 then 1 shows
        // "01".
        const bool startsNew = m_output || m_newEntry || (fromZero && mode != modeType::bin);
        if (startsNew) {
            setDisplayText(QString(digit));
            m_output = false;
            m_newEntry = false;
            m_decimalIn = false;
            m_entered = true;
        } else {
            setDisplayText(display() + digit);
            // Binary keeps the typed leading zeros, but a number typed from zero is still a typed
            // number, and the recorder must replay it.
            if (fromZero)
                m_entered = true;
            // The digit count follows the length of the text: "00" followed by 1 sets it to 3. In
            // binary each accepted digit passes this test.
            if (digit == QLatin1Char('0') || digit == QLatin1Char('1'))
                setDigits(int(display().size()));
        }
    }
    // The value is parsed from the complete text, so the text must be updated first.
    setStoredValue(numberFromTextBox());
}

void CommandGatherer::command0() { digitKey(QLatin1Char('0')); }
void CommandGatherer::command1() { digitKey(QLatin1Char('1')); }
void CommandGatherer::command2() { digitKey(QLatin1Char('2')); }
void CommandGatherer::command3() { digitKey(QLatin1Char('3')); }
void CommandGatherer::command4() { digitKey(QLatin1Char('4')); }
void CommandGatherer::command5() { digitKey(QLatin1Char('5')); }
void CommandGatherer::command6() { digitKey(QLatin1Char('6')); }
void CommandGatherer::command7() { digitKey(QLatin1Char('7')); }
void CommandGatherer::command8() { digitKey(QLatin1Char('8')); }
void CommandGatherer::command9() { digitKey(QLatin1Char('9')); }

// Besides its hex digit and its binary operator, this key rounds in decimal mode; in octal it does
// nothing.
void CommandGatherer::commandA()
{
    switch (getMode()) {
    case modeType::hex: digitKey(QLatin1Char('A')); break;
    case modeType::bin: bitOperatorKey(commandType::band, QStringLiteral("&")); break;
    case modeType::dec: roundingKey(); break;
    case modeType::oct: break;
    }
}

void CommandGatherer::commandB()
{
    if (getMode() == modeType::hex)
        digitKey(QLatin1Char('B'));
    else if (getMode() == modeType::bin)
        bitOperatorKey(commandType::bor, QStringLiteral("|"));
}

void CommandGatherer::commandC()
{
    if (getMode() == modeType::hex)
        digitKey(QLatin1Char('C'));
    else if (getMode() == modeType::bin)
        bitOperatorKey(commandType::bxor, QStringLiteral("^"));
}

void CommandGatherer::commandD()
{
    // The ~ operator waits for a second operand like the other bit operators; compute hands both
    // numbers to bnotOp.
    if (getMode() == modeType::hex)
        digitKey(QLatin1Char('D'));
    else if (getMode() == modeType::bin)
        bitOperatorKey(commandType::bnot, QStringLiteral("~"));
}

void CommandGatherer::commandE()
{
    if (getMode() == modeType::hex)
        digitKey(QLatin1Char('E'));
    else if (getMode() == modeType::bin)
        rotateKey(true);
}

void CommandGatherer::commandF()
{
    if (getMode() == modeType::hex)
        digitKey(QLatin1Char('F'));
    else if (getMode() == modeType::bin)
        rotateKey(false);
}

// Rotates the current value one way or the other, and the list too when list mode is on.
void CommandGatherer::rotateKey(bool left)
{
    // Completes a pending operation first, so that its result is what gets rotated.
    runCommand();
    const bool list = listOn();
    // A result is already on the tape, so only a number that is not one is written before the
    // rotation.
    if (!m_output && !list) {
        tape(QStringLiteral("\r"));
        tape(display());
        tape(QStringLiteral("\r"));
    }
    if (list && m_list) {
        if (left)
            m_list->bleftList();
        else
            m_list->brightList();
    }
    // This also runs in list mode, where the display text is then left as it was.
    m_curValue = left ? bleftOp(m_curValue) : brightOp(m_curValue);
    if (!list) {
        tape(left ? QStringLiteral("\r \u00ab") : QStringLiteral("\r \u00bb"));
        tape(QStringLiteral(" = "));
        numberToTextBox(m_curValue);
        tape(display());
        tape(QStringLiteral("\r"));
    }
    record(left ? QStringLiteral("bleft") : QStringLiteral("bright"), QStringLiteral("val"), QStringLiteral("val"));
}

void CommandGatherer::roundingKey()
{
    runCommand();
    const bool list = listOn();
    if (list && m_list)
        m_list->roundList();
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    m_curValue = std::round(m_curValue);
    if (!list) {
        // The unrounded text must reach the tape before numberToTextBox replaces it.
        if (!m_output) {
            tape(QStringLiteral("\r"));
            tape(display());
            tape(QStringLiteral("\r"));
        }
        numberToTextBox(m_curValue);
        tape(QStringLiteral("\r"));
        tape(QStringLiteral("Rounded = "));
        tape(display());
        tape(QStringLiteral("\r"));
    }
    record(QStringLiteral("round"), QStringLiteral("val"), QStringLiteral("val"));
}

void CommandGatherer::commandRound()
{
    // Goes through commandA, whose decimal branch is the rounding; the other modes are kept out
    // because there the same key means something else.
    if (getMode() == modeType::dec)
        commandA();
}

void CommandGatherer::commandDecimal()
{
    // A second point within one number is ignored. When a new entry is due, the old number's point
    // does not count.
    if (m_decimalIn && !m_newEntry)
        return;
    if (m_output || m_newEntry) {
        setDisplayText(QStringLiteral("0."));
        m_output = false;
        m_newEntry = false;
    } else {
        setDisplayText(display() + QLatin1Char('.'));
    }
    // Makes digitKey append after the point even while the number still equals 0.
    m_decimalIn = true;
}

void CommandGatherer::commandSign()
{
    // Zero becomes negative zero, which still compares equal to 0.
    setValue(getValue() * -1);
}

// Sets the value and records a plain "set" of it, so a replay needs no word for the constant. The
// recorded text has to read back as the same double as value.
void CommandGatherer::constantKey(double value, const QString& recorded)
{
    setValue(value);
    record(QStringLiteral("set"), QStringLiteral("val"), recorded);
}

void CommandGatherer::commandPi()
{
    // The text has more digits than a double can hold; the double nearest to it is the first
    // argument.
    constantKey(3.141592653589793, QStringLiteral("3.141592653589793238462643383279"));
}

void CommandGatherer::commandPi2()
{
    // Recorded with all its digits so that a replay sets the key's own double.
    constantKey(1.5707963267948966, operandText(1.5707963267948966));
}

void CommandGatherer::commande()
{
    constantKey(2.718281828459045, QStringLiteral("2.718281828459045"));
}

namespace {
// Memory 1 to 5 of a menu item, as an index; -1 for the menu's title item or any other.
int chosenMemory(int item)
{
    return item >= 1 && item <= 5 ? item - 1 : -1;
}
} // namespace

void CommandGatherer::commandMPlus(int item)
{
    // The check also guards the index, since operator[] on the array does no range check. The
    // display and the entry flags are not touched.
    if (const int slot = chosenMemory(item); slot >= 0) {
        m_memory[slot] += getValue();
        emit memoriesChanged();
    }
}

void CommandGatherer::commandMMinus(int item)
{
    if (const int slot = chosenMemory(item); slot >= 0) {
        m_memory[slot] -= getValue();
        emit memoriesChanged();
    }
}

void CommandGatherer::commandMR(int item)
{
    // No memoriesChanged here, because recalling changes the value and not the memory.
    if (const int slot = chosenMemory(item); slot >= 0)
        setValue(m_memory[slot]);
}

void CommandGatherer::commandMC(int item)
{
    if (const int slot = chosenMemory(item); slot >= 0) {
        m_memory[slot] = 0;
        emit memoriesChanged();
    }
}
