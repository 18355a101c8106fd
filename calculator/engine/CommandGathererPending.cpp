// The pending two-operand operation: operator keys, completion, =, clear, random numbers,
// list statistics and conversion factors.
#include "CommandGatherer.h"

#include "BitOperations.h"
#include "CNumberFormat.h"
#include "NumberList.h"

#include <cmath>
#include <cstdlib>

namespace {

// Holds one two-operand operation until its second number is known, then computes it. An operator
// key calls runCommand to finish what was pending, then stores its command; the next number goes
// in as the second operand, and another operator or = completes it. The first operand is
// m_curValue, the second m_cmdValue, and the result replaces m_curValue. m_newEntry tells whether
// a second number has been typed since the operator, which decides between completing and
// cancelling. The operation table supplies the key sign, tape text, script word and list
// operation.
struct Operation {
    const char* indicator;
    const char* tapeText;
    const char* word;
    void (NumberList::*listOperation)(double);
};

// Indexed by commandType; rt and rnd are completed by their own branches.
const Operation& operation(commandType command)
{
    // The position of a row is its commandType value, so a new command needs its row at the
    // matching place. Nothing checks the index; a row too few would mean reading past the end.
    static const Operation operations[] = {
        {"", "", "", nullptr},                                           // none
        {"Cm", "Combination ", "cm", &NumberList::cmList},               // cm
        {"\u00f7", " \u00f7 ", "divide", &NumberList::divideList},       // division
        {"EE", " x 10^", "ee", nullptr},                                 // ee
        {"Log", "Logarithm Base-", "log", &NumberList::logaList},        // loga
        {"-", " - ", "subtract", &NumberList::subtractList},             // minus
        {"+", " + ", "add", &NumberList::addList},                       // plus
        {"Pr", " Permutation ", "pr", &NumberList::prList},              // pr
        {"^", " ^ ", "pwr", &NumberList::pwrList},                       // pwr
        {"\u221a", "", "root", &NumberList::rtList},                     // rt
        {"?", "", "", nullptr},                                          // rnd
        {"x", " x ", "mult", &NumberList::multiplyList},                 // times
        {"&", " & ", "band", &NumberList::bandList},                     // band
        {"|", " | ", "bor", &NumberList::borList},                       // bor
        {"^", " ^ ", "bxor", &NumberList::bxorList},                     // bxor
        {"~", " ~ ", "bnot", &NumberList::bnotList},                     // bnot
    };
    return operations[int(command)];
}

// The first number entered is a and the second is b, which matters for the operations that are not
// symmetric.
double compute(commandType command, double a, double b)
{
    switch (command) {
    case commandType::cm: return combination(a, b);
    case commandType::pr: return permutation(a, b);
    case commandType::division: return a / b;
    case commandType::ee: return a * std::pow(10.0, b);
    // Change of base, with b as the base: 8 and 2 give 3.
    case commandType::loga: return std::log(a) / std::log(b);
    case commandType::minus: return a - b;
    case commandType::plus: return a + b;
    case commandType::pwr: return std::pow(a, b);
    // The b-th root as a power: 27 and 3 give 27 to the 1/3, which is 3 once runCommand has
    // rounded it.
    case commandType::rt: return std::pow(a, 1.0 / b);
    case commandType::times: return a * b;
    case commandType::band: return bandOp(a, b);
    case commandType::bor: return borOp(a, b);
    case commandType::bxor: return bxorOp(a, b);
    case commandType::bnot: return bnotOp(a, b);
    case commandType::none:
    case commandType::rnd: break;
    }
    // Commands without a formula keep the first operand.
    return a;
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Completes the pending operation, if there is one, and gets ready for a new number. Other keys
// call it first even when nothing is pending, because it also rounds the value and sets the entry
// flags.
void CommandGatherer::runCommand()
{
    const double a = m_curValue;
    const double b = m_cmdValue;
    // Formats the first operand for the tape, since the display holds the second one by now.
    const auto valueText = [this](double v) { return stringConvert(v, getMode(), sciOn()); };

    switch (m_command) {
    case commandType::none:
        break;
    case commandType::rt: {
        // A root is written index first, so 3 typed after 27 gives "3√ 27 = 3". This is where the
        // radicand gets its place on the tape.
        if (!m_abbrev) {
            tape(display());
            tape(QStringLiteral("\u221a "));
            tape(valueText(a));
        }
        if (listOn() && m_list)
            m_list->rtList(b);
        m_curValue = compute(m_command, a, b);
        tape(QStringLiteral(" = "));
        record(QStringLiteral("root"), QStringLiteral("val"), QStringLiteral("val"), operandText(b));
        break;
    }
    case commandType::rnd:
        // A fill the list refused has said so on the tape; claiming it was generated would be false.
        if (m_list && !m_list->randoms(b))
            break;
        tape(QStringLiteral("\rGenerated "));
        tape(display());
        tape(QStringLiteral(" random numbers.\r"));
        if (m_recording && m_recorder) {
            // The fill is recorded as a script loop that uses var1 as the list index, starting at
            // 0 and raised by 1 after each random number.
            record(QStringLiteral("set"), QStringLiteral("var1"), QStringLiteral("0"));
            record(QStringLiteral("loop"), CNumberFormat::f(b));
            record(QStringLiteral("random"), QStringLiteral("list[var1]"));
            record(QStringLiteral("add"), QStringLiteral("var1"), QStringLiteral("var1"), QStringLiteral("1"));
            record(QStringLiteral("endloop"));
        }
        break;
    default: {
        const Operation& op = operation(m_command);
        // The list gets the operation for its elements, and the current value is computed below as
        // well. With no list operation, as for EE, just the current value changes.
        if (listOn() && m_list && op.listOperation)
            (m_list->*op.listOperation)(b);
        m_curValue = compute(m_command, a, b);
        // When = repeats an operation, the sign and operand are left out and the tape shows only "
        // = " and the result.
        if (!m_abbrev) {
            tape(utf8(op.tapeText));
            tape(display());
        }
        tape(QStringLiteral(" = "));
        record(utf8(op.word), QStringLiteral("val"), QStringLiteral("val"), operandText(b));
        break;
    }
    }

    // Rounds to 11 decimals to remove binary noise: 0.1 + 0.2 gives 0.30000000000000004, which
    // becomes 0.3. Anything smaller than 0.000000000005 in size becomes 0.
    m_curValue = std::round(m_curValue * 100000000000.0) / 100000000000.0;
    if (m_command != commandType::none) {
        // Kept for enter, which can repeat the operation; this must happen before the two fields
        // are reset.
        m_lastCommand = m_command;
        m_lastCmdValue = m_cmdValue;
        m_cmdValue = 0;
        m_command = commandType::none;
        // Set only when something was completed. Otherwise a typed number keeps m_output false,
        // and the calling key knows it still has to write that number to the tape.
        m_output = true;
        numberToTextBox(m_curValue);
        tape(display());
        tape(QStringLiteral("\r"));
    }
    setPendingText(QString());
    m_decimalIn = false;
    m_abbrev = false;
    // The next digit then starts a new number. Until one is typed, enter and clear take the flag
    // to mean that the second operand is missing.
    m_newEntry = true;
}

// Puts a typed number into the script before the operation that uses it, so a replay starts from
// the same value. It must run before m_curValue is changed.
void CommandGatherer::recordTypedValue()
{
    if (m_recording && m_entered)
        record(QStringLiteral("set"), QStringLiteral("val"), operandText(m_curValue));
}

void CommandGatherer::operatorKey(commandType command, const QString& indicator)
{
    // Finishing the earlier operation first makes chains run from left to right without
    // precedence: 2 + 3 x 4 becomes 5 and then 20.
    runCommand();
    if (!m_output && !listOn()) {
        recordTypedValue();
        tape(QStringLiteral("\r"));
        // The root's operand is held back because runCommand writes it after the index.
        if (command != commandType::rt)
            tape(display());
    }
    // Has to follow runCommand, which resets both the command and the pending sign.
    m_command = command;
    setPendingText(indicator);
}

void CommandGatherer::commandCm() { operatorKey(commandType::cm, utf8(operation(commandType::cm).indicator)); }
void CommandGatherer::commandDiv() { operatorKey(commandType::division, utf8(operation(commandType::division).indicator)); }
void CommandGatherer::commandEE() { operatorKey(commandType::ee, utf8(operation(commandType::ee).indicator)); }
void CommandGatherer::commandArbLog() { operatorKey(commandType::loga, utf8(operation(commandType::loga).indicator)); }
void CommandGatherer::commandMinus() { operatorKey(commandType::minus, utf8(operation(commandType::minus).indicator)); }
void CommandGatherer::commandPlus() { operatorKey(commandType::plus, utf8(operation(commandType::plus).indicator)); }
void CommandGatherer::commandPr() { operatorKey(commandType::pr, utf8(operation(commandType::pr).indicator)); }
void CommandGatherer::commandPwr() { operatorKey(commandType::pwr, utf8(operation(commandType::pwr).indicator)); }
void CommandGatherer::commandRt() { operatorKey(commandType::rt, utf8(operation(commandType::rt).indicator)); }
void CommandGatherer::commandTimes() { operatorKey(commandType::times, utf8(operation(commandType::times).indicator)); }

void CommandGatherer::bitOperatorKey(commandType command, const QString& indicator)
{
    runCommand();
    if (!m_output && !listOn()) {
        tape(QStringLiteral("\r"));
        tape(display());
        tape(QStringLiteral("\r"));
    }
    m_command = command;
    setPendingText(indicator);
}

// Drops the operator but keeps the first number. With m_newEntry off, typing can go on where it
// stopped: 12, +, = and then 3 gives 123.
void CommandGatherer::cancelPending(const QString& tapeText)
{
    m_newEntry = false;
    m_command = commandType::none;
    setPendingText(QString());
    tape(tapeText);
}

void CommandGatherer::enter()
{
    // No second number was typed after the operator, so = cancels instead of computing with a
    // missing operand.
    if (m_newEntry && m_command != commandType::none) {
        cancelPending(QStringLiteral("\rCanceled\r"));
        return;
    }
    // Pressing = on a result repeats the last operation with the same second operand: 5 + 3 =
    // gives 8, and = again gives 11.
    if (m_command == commandType::none && m_output) {
        m_command = m_lastCommand;
        m_cmdValue = m_lastCmdValue;
        m_abbrev = true;
    }
    if (m_command != commandType::none)
        runCommand();
    else setPendingText(QString());
}

void CommandGatherer::clear()
{
    // The first press only takes back an operator that has no second number yet; the value
    // survives until the next press.
    if (m_newEntry && m_command != commandType::none) {
        cancelPending(QStringLiteral("\rCancelled.\r"));
        return;
    }
    setStoredValue(0);
    m_decimalIn = false;
    tape(QStringLiteral("\rCleared.\r"));
    // Drops the digit count left by digitKey before the 0 is formatted.
    setDigits(0);
    numberToTextBox(0);
}

void CommandGatherer::commandRnd()
{
    if (listOn()) {
        // The count is typed next as the second operand; = then fills the list.
        runCommand();
        // Set after runCommand, which would otherwise clear it at once. That call also left
        // m_newEntry on, so pressing = without typing a count cancels the request.
        m_command = commandType::rnd;
        tape(QStringLiteral("\rHow many random numbers?\r"));
        setPendingText(QStringLiteral("?"));
        return;
    }
    // The divisor is a double so that the fraction survives; dividing two integers would give 0
    // for nearly every draw.
    setValue(std::rand() / 2147483647.0);
    record(QStringLiteral("random"), QStringLiteral("val"));
}

void CommandGatherer::statistic(double (NumberList::*get)(), const QString& word)
{
    // Runs before the list is checked, so the keypad is cleared even when there is no list.
    clear();
    if (!m_list)
        return;
    setValue((m_list->*get)());
    record(word, QStringLiteral("val"));
}

void CommandGatherer::listMean() { statistic(&NumberList::getAvg, QStringLiteral("mean")); }
void CommandGatherer::listMedian() { statistic(&NumberList::getMedian, QStringLiteral("median")); }
void CommandGatherer::listMode() { statistic(&NumberList::getListMode, QStringLiteral("mode")); }
void CommandGatherer::listDev() { statistic(&NumberList::getDev, QStringLiteral("deviation")); }
void CommandGatherer::listN() { statistic(&NumberList::getN, QStringLiteral("length")); }
void CommandGatherer::listProd() { statistic(&NumberList::getProd, QStringLiteral("product")); }
void CommandGatherer::listSum() { statistic(&NumberList::getSum, QStringLiteral("sum")); }
void CommandGatherer::listVar() { statistic(&NumberList::getVar, QStringLiteral("variance")); }

// Differs from statistic in that the operation works on the list and no value is taken from it, so
// the recorded word has no target.
void CommandGatherer::listStd()
{
    clear();
    if (!m_list)
        return;
    m_list->std();
    record(QStringLiteral("normalize"));
}

// Acts at once, without becoming a pending operation, so a later = does not repeat the factor.
void CommandGatherer::multiplyBy(double factor)
{
    runCommand();
    const bool list = listOn();
    // In list mode neither the operand nor the result line below is written to the tape.
    if (!m_output && !list) {
        recordTypedValue();
        tape(QStringLiteral("\r"));
        tape(display());
    }
    if (list && m_list)
        m_list->multiplyList(factor);
    m_curValue = m_curValue * factor;
    // Must precede the tape lines below, which read the product back from the display.
    numberToTextBox(m_curValue);
    if (!list) {
        QString factorText;
        // Writes the factor in the number mode of the display, so that both sides of the tape line
        // use the same base.
        switch (getMode()) {
        case modeType::dec: factorText = sciOn() ? CNumberFormat::e(factor) : CNumberFormat::f(factor); break;
        case modeType::hex: factorText = hexString(factor); break;
        case modeType::oct: factorText = octString(factor); break;
        case modeType::bin: factorText = binString(factor); break;
        }
        tape(QStringLiteral("\r"));
        tape(QStringLiteral("x "));
        tape(factorText);
        tape(QStringLiteral(" = "));
        tape(display());
        tape(QStringLiteral("\r"));
    }
}
