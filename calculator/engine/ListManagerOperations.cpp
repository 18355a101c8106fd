// Element-wise operations: each replaces every item by its result and writes the results to the tape.
#include "ListManager.h"

#include "BitOperations.h"
#include "CNumberFormat.h"

#include <cmath>
#include <cstdlib>

// Applies arithmetic, logarithms, bit operations and trigonometry to the items in place, and
// appends random items. The named operations supply a tape title and a function; valueOperation
// and trigOperation adapt these for applyToEach, which does the pass over the records. It builds a
// fresh record per item from the stored double, not from its displayed text, and keeps the
// reference number. The model is told to reload once, after the last item has changed. randoms
// takes a separate path, since it adds rows instead of replacing them.
template <typename F>
void ListManager::applyToEach(QString line, F function)
{
    // Mode, scientific flag and tape state are read once, so all items of a pass are made and
    // written under the same settings.
    const modeType mode = getMode();
    const bool sci = sciOn();
    const bool writeLine = tapeListens();
    // Fourteen characters per item is an estimate for text and separator, and 2 covers the closing
    // brace and return. Longer texts only make the string grow; nothing is cut off.
    if (writeLine)
        line.reserve(line.size() + qsizetype(m_records.size()) * 14 + 2);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // This refers to the slot that the next line overwrites. The new record is complete before
        // the assignment, so its value and reference number still come from the old item.
        const OrderedNumber& old = m_records[i];
        m_records[i] = OrderedNumber(function(old.numberValue()), old.refNumber(), mode, sci);
        if (writeLine) {
            if (i)
                line += QStringLiteral(", ");
            line += m_records[i].string();
        }
    }
    // An empty list still gets its line, with nothing between the braces.
    if (writeLine) {
        line += QStringLiteral("}\r");
        // One tape write for the line: the tape echoes its last line after every write.
        tape(line);
    }
    // Needed even when no tape listens, because the rows have changed either way.
    reloadAll();
}

// Puts the operand, formatted in the current mode, between the two title parts, and skips that
// formatting when no tape listens. The item is passed first and the value second, which matters
// for subtraction, division and powers: item 10 with value 4 gives 6 under subtractList. Capturing
// by reference works because applyToEach has finished with the function before it returns.
template <typename F>
void ListManager::valueOperation(const QString& first, double value, const QString& second, F function)
{
    applyToEach(tapeListens() ? first + stringConvert(value, getMode(), sciOn()) + second : QString(),
                [&](double item) { return function(item, value); });
}

void ListManager::addList(double value)
{
    valueOperation(QStringLiteral("List +"), value, QStringLiteral(" = {"), [](double a, double b) { return a + b; });
}

void ListManager::subtractList(double value)
{
    valueOperation(QStringLiteral("List - "), value, QStringLiteral(" = {"), [](double a, double b) { return a - b; });
}

void ListManager::multiplyList(double value)
{
    valueOperation(QStringLiteral("List x"), value, QStringLiteral(" = {"), [](double a, double b) { return a * b; });
}

void ListManager::divideList(double value)
{
    // Zero is not refused as a divisor. With IEEE doubles, 1 / 0 gives infinity and 0 / 0 gives
    // NaN, and these become the items.
    valueOperation(QStringLiteral("List \u00f7 "), value, QStringLiteral(" = {"),
                   [](double a, double b) { return a / b; });
}

// Textbook combinations and permutations of the item taken the value at a time, as the keypad's keys.
void ListManager::cmList(double variable)
{
    valueOperation(QStringLiteral("List Cm "), variable, QStringLiteral(" = {"),
                   combination);
}

void ListManager::prList(double variable)
{
    valueOperation(QStringLiteral("List Pr"), variable, QStringLiteral(" = {"),
                   permutation);
}

void ListManager::pwrList(double variable)
{
    valueOperation(QStringLiteral("List ^ "), variable, QStringLiteral(" = {"),
                   [](double a, double b) { return std::pow(a, b); });
}

void ListManager::rtList(double variable)
{
    // The root is taken as a power of the reciprocal: item 16 with value 4 becomes 16 ^ 0.25 = 2.
    valueOperation(QStringLiteral("\r"), variable, QStringLiteral(" Root of list = {"),
                   [](double a, double b) { return std::pow(a, 1.0 / b); });
}

void ListManager::logaList(double variable)
{
    // Change of base through natural logarithms: item 8 with base 2 gives ln 8 / ln 2, which is 3
    // up to rounding.
    valueOperation(QStringLiteral("Log base-"), variable, QStringLiteral(" of list = {"),
                   [](double a, double b) { return std::log(a) / std::log(b); });
}

void ListManager::bandList(double value)
{
    valueOperation(QStringLiteral("List & "), value, QStringLiteral(" = {"), bandOp);
}

void ListManager::borList(double value)
{
    valueOperation(QStringLiteral("List | "), value, QStringLiteral(" = {"), borOp);
}

void ListManager::bxorList(double value)
{
    valueOperation(QStringLiteral("List ^ "), value, QStringLiteral(" = {"), bxorOp);
}

void ListManager::bnotList(double value)
{
    valueOperation(QStringLiteral("List ~ "), value, QStringLiteral(" = {"), bnotOp);
}

void ListManager::absList()
{
    applyToEach(QStringLiteral("\rAbsolute Value of List = {"), [](double x) { return std::fabs(x); });
}

void ListManager::factorialList()
{
    applyToEach(QStringLiteral("\rFactorial of List = {"), fac);
}

void ListManager::lnList()
{
    applyToEach(QStringLiteral("\rNatural Logarithm of List = {"), [](double x) { return std::log(x); });
}

void ListManager::logList()
{
    applyToEach(QStringLiteral("\rBase-10 Logarithm of List = {"), [](double x) { return std::log10(x); });
}

void ListManager::sqrList()
{
    applyToEach(QStringLiteral("\rList Squared = {"), [](double x) { return std::pow(x, 2.0); });
}

void ListManager::sqrtList()
{
    applyToEach(QStringLiteral("\rSquare Root of List = {"), [](double x) { return std::sqrt(x); });
}

void ListManager::roundList()
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    applyToEach(QStringLiteral("\rList Rounded = {"), [](double x) { return std::round(x); });
}

void ListManager::bleftList()
{
    applyToEach(QStringLiteral("\rList \u00ab = {"), bleftOp);
}

void ListManager::brightList()
{
    applyToEach(QStringLiteral("\rList \u00bb = {"), brightOp);
}

// One row of function choices for a trigonometric key. The reciprocal keys reuse the sine, cosine
// and tangent functions and differ only in the flag and the title.
struct ListManager::TrigFamily {
    double (*plain)(double);
    double (*inverse)(double);
    double (*hyperbolic)(double);
    double (*inverseHyperbolic)(double);
    // Cosecant, secant, cotangent: the inverses take 1/x, the others give 1/f(x).
    bool reciprocal;
    const char* title;
};

// Items are radians whatever the keypad's angle unit.
void ListManager::trigOperation(const TrigFamily& family, bool hypOn, bool invOn)
{
    // Both flags together must be tested first; otherwise the inverse hyperbolic case would be
    // taken for a plain inverse.
    double (*function)(double) = hypOn && invOn ? family.inverseHyperbolic
                                 : invOn        ? family.inverse
                                 : hypOn        ? family.hyperbolic
                                                : family.plain;
    const bool reciprocal = family.reciprocal;
    const QString title = QString::fromUtf8(family.title);
    // For the cosecant family, item 2 gives 1 / sinOp(2) in the plain case but asinOp(0.5) in the
    // inverse case: the reciprocal moves from the result to the argument.
    if (invOn)
        applyToEach(title, [=](double x) { return function(reciprocal ? 1.0 / x : x); });
    else
        applyToEach(title, [=](double x) { return reciprocal ? 1.0 / function(x) : function(x); });
}

void ListManager::sinListHyp(bool hyp, bool inv)
{
    trigOperation({sinOp, asinOp, sinhOp, asinhOp, false, "\rSin List = {"}, hyp, inv);
}

void ListManager::cosListHyp(bool hyp, bool inv)
{
    trigOperation({cosOp, acosOp, coshOp, acoshOp, false, "\rCos List = {"}, hyp, inv);
}

void ListManager::tanListHyp(bool hyp, bool inv)
{
    trigOperation({tanOp, atanOp, tanhOp, atanhOp, false, "\rTan List = {"}, hyp, inv);
}

void ListManager::cscListHyp(bool hyp, bool inv)
{
    trigOperation({sinOp, asinOp, sinhOp, asinhOp, true, "\rCsc List = {"}, hyp, inv);
}

void ListManager::secListHyp(bool hyp, bool inv)
{
    trigOperation({cosOp, acosOp, coshOp, acoshOp, true, "\rSec List = {"}, hyp, inv);
}

void ListManager::cotListHyp(bool hyp, bool inv)
{
    trigOperation({tanOp, atanOp, tanhOp, atanhOp, true, "\rCot List = {"}, hyp, inv);
}

bool ListManager::randoms(double number)
{
    // Compared as doubles before any conversion to int, so a count far beyond the int range is
    // refused here and never cast. NaN compares false and passes on to the next step, where it
    // makes no items.
    if (number > double(kMaxItems - count())) {
        tape(QStringLiteral("\rRandom fill of %1 numbers refused: the list holds at most %2 items.\r")
                 .arg(CNumberFormat::roundTrip(number))
                 .arg(kMaxItems));
        return false;
    }
    // As many as there are indexes 0, 1, 2, ... below the count; NaN or a count <= 0 makes none.
    const int added = number > 0 ? int(std::ceil(number)) : 0;
    // An empty fill counts as success. It has to leave before beginInsertRows, whose last row
    // would otherwise lie before its first.
    if (added == 0)
        return true;
    const int size = count();
    const modeType mode = getMode();
    const bool sci = sciOn();
    // Qt expects the row change between the begin and end calls, and the last row is inclusive:
    // adding 3 items to 5 announces rows 5 to 7.
    beginInsertRows(QModelIndex(), size, size + added - 1);
    m_records.reserve(m_records.size() + std::size_t(added));
    // The keypad's generator, seeded once at start; references run from 1 for every fill.
    for (int index = 0; index < added; ++index)
        m_records.push_back(OrderedNumber(std::rand() / 2147483647.0, index + 1, mode, sci));
    endInsertRows();
    return true;
}
