// One-operand function keys and the trigonometric keys.
#include "CommandGatherer.h"

#include "BitOperations.h"
#include "NumberList.h"

#include <cmath>

// Applies one-operand functions to the current value and, in list mode, to the list where a list
// operation exists. Each key method fills a FunctionKey or TrigKey with its functions, tape text
// and script words, and hands it to functionKey or trigKey, which hold the shared sequence. That
// sequence is fixed: complete the pending operation, write the operand to the tape, run the list
// operation, compute, show the result, then record the step. The order matters because the tape
// text is taken from the display, which the result overwrites.
struct CommandGatherer::FunctionKey {
    // What goes on the tape before the computation: the operand, "1/" and the operand, or just a
    // line break.
    enum class Echo { Operand, Reciprocal, LineBreakOnly };
    // How the result line is worded. Reciprocal is the one form that is also written in list mode.
    enum class Result { Named, Factorial, Reciprocal, Power };

    double (*function)(double);
    // May be null, and then the list stays unchanged.
    void (NumberList::*listOperation)();
    // When false, list mode updates the current value but leaves the display text alone.
    bool shownInListMode;
    Echo echo;
    Result result;
    const char* name;
    const char* word;
    // The recorded operands: arg alone when mod is null, otherwise both in that order.
    const char* arg;
    const char* mod;
};

namespace {

constexpr double eConstant = 2.718281828459045;

// These wrappers give each function one plain double(double) address for the table; std::sqrt and
// its like are overloaded. With the usual floating point, bad input gives no error but a special
// value: the root of -1 is NaN and the logarithm of 0 is minus infinity.
double squareRoot(double v) { return std::sqrt(v); }
double square(double v) { return v * v; }
double naturalLog(double v) { return std::log(v); }
double log10Of(double v) { return std::log10(v); }
double absolute(double v) { return std::fabs(v); }
double reciprocal(double v) { return 1.0 / v; }
double eToThe(double v) { return std::pow(eConstant, v); }

} // namespace

void CommandGatherer::functionKey(const FunctionKey& key)
{
    using Echo = FunctionKey::Echo;
    using Result = FunctionKey::Result;

    // Must come first: it turns a pending 9 + 7 into 16, so the square root key then gives 4.
    runCommand();
    const bool list = listOn();
    // This line break is written in list mode too, unlike the operand echo below.
    if (key.echo == Echo::LineBreakOnly) {
        if (!m_output)
            tape(QStringLiteral("\r"));
    } else if (!m_output && !list) {
        if (m_newEntry)
            recordTypedValue();
        tape(key.echo == Echo::Reciprocal ? QStringLiteral("\r1/") : QStringLiteral("\r"));
        tape(display());
    }

    if (list && m_list && key.listOperation)
        (m_list->*key.listOperation)();

    // A copy taken before numberToTextBox changes the display; the factorial and power lines still
    // need the old text.
    const QString operand = display();
    m_curValue = key.function(m_curValue);
    if (key.shownInListMode || !list)
        numberToTextBox(m_curValue);

    // The echo has already written "1/4" for an operand of 4, so this completes it as "1/4 =
    // 0.25".
    if (key.result == Result::Reciprocal) {
        tape(QStringLiteral(" = "));
        tape(display());
        tape(QStringLiteral("\r"));
    } else if (!list) {
        switch (key.result) {
        case Result::Named:
            tape(QStringLiteral("\r"));
            tape(QString::fromUtf8(key.name));
            break;
        case Result::Factorial:
            tape(QStringLiteral("\r"));
            // The operand is repeated in front of the sign, so 5 gives a line of the form "5! =
            // 120".
            tape(operand);
            tape(QStringLiteral("! = "));
            break;
        case Result::Power:
            tape(QStringLiteral("e^"));
            tape(operand);
            tape(QStringLiteral(" = "));
            break;
        case Result::Reciprocal:
            break;
        }
        tape(display());
        tape(QStringLiteral("\r"));
    }

    // The word takes either one operand or two, and a null mod selects the shorter record call.
    if (key.mod)
        record(QString::fromLatin1(key.word), QStringLiteral("val"), QString::fromLatin1(key.arg),
               QString::fromLatin1(key.mod));
    else
        record(QString::fromLatin1(key.word), QStringLiteral("val"), QString::fromLatin1(key.arg));
}

void CommandGatherer::commandSqrt()
{
    functionKey({squareRoot, &NumberList::sqrtList, true, FunctionKey::Echo::Operand, FunctionKey::Result::Named,
                 "Square Root = ", "sqrt", "val", nullptr});
}

void CommandGatherer::commandSqr()
{
    functionKey({square, &NumberList::sqrList, true, FunctionKey::Echo::Operand, FunctionKey::Result::Named,
                 "Squared = ", "square", "val", nullptr});
}

void CommandGatherer::commandLn()
{
    functionKey({naturalLog, &NumberList::lnList, true, FunctionKey::Echo::Operand, FunctionKey::Result::Named,
                 "Natural Logarithm = ", "ln", "val", nullptr});
}

void CommandGatherer::commandLog()
{
    functionKey({log10Of, &NumberList::logList, true, FunctionKey::Echo::Operand, FunctionKey::Result::Named,
                 "Base-10 Logarithm = ", "log", "val", nullptr});
}

void CommandGatherer::commandAbs()
{
    functionKey({absolute, &NumberList::absList, false, FunctionKey::Echo::Operand, FunctionKey::Result::Named,
                 "Absolute Value = ", "abs", "val", nullptr});
}

void CommandGatherer::commandFactorial()
{
    functionKey({fac, &NumberList::factorialList, false, FunctionKey::Echo::Operand, FunctionKey::Result::Factorial,
                 "", "factorial", "val", nullptr});
}

void CommandGatherer::commandPercent()
{
    // Computes 1 divided by the value, so 4 gives 0.25. It is recorded as a division with 1 first
    // and val second; swapping the two would record val / 1.
    functionKey({reciprocal, nullptr, true, FunctionKey::Echo::Reciprocal, FunctionKey::Result::Reciprocal,
                 "", "divide", "1", "val"});
}

void CommandGatherer::commandEToX()
{
    // The list has no e-to-the-element operation, so the list is left alone.
    functionKey({eToThe, nullptr, false, FunctionKey::Echo::LineBreakOnly, FunctionKey::Result::Power,
                 "", "pwr", "2.718281828459045", "val"});
}

// One trigonometric key: four functions for the switch combinations, with the reciprocal keys
// sharing those of sine, cosine and tangent.
struct CommandGatherer::TrigKey {
    double (*plain)(double);
    double (*inverse)(double);
    double (*hyperbolic)(double);
    double (*inverseHyperbolic)(double);
    bool reciprocal;   // cosecant, secant, cotangent
    void (NumberList::*listOperation)(bool hyperbolic, bool inverse);
    const char* name;
    // The order must match the form numbers 0 to 3 that trigKey computes.
    const char* words[4]; // plain, inverse, hyperbolic, inverse hyperbolic
};

namespace {
constexpr double degreesToRadians = 0.0174532925199433;
constexpr double radiansToDegrees = 57.29577951308231;
}

// Picks the function from the inverse and hyperbolic switches, converts angles around it when
// degrees are on, and leaves both switches as they are.
void CommandGatherer::trigKey(const TrigKey& key)
{
    const auto inv = [this] { return m_inverse; };
    const auto hyp = [this] { return m_hyperbolic; };

    runCommand();
    const bool list = listOn();
    if (!m_output && !list) {
        if (m_newEntry)
            recordTypedValue();
        tape(QStringLiteral("\r"));
        tape(display());
    }
    // Without inverse the operand is the angle, so it is converted before the call: 90 becomes
    // about 1.5708.
    if (deg() && !inv())
        m_curValue *= degreesToRadians;
    // The pointer is not tested for null, so each TrigKey must name a list operation.
    if (list && m_list)
        (m_list->*key.listOperation)(m_hyperbolic, m_inverse);

    const bool inverse = inv();
    const bool hyperbolic = hyp();
    const double x = m_curValue;
    int form = 0;
    if (hyperbolic && inverse) {
        form = 3;
        // For an inverse the reciprocal is taken of the operand, not of the result: the angle
        // whose cosecant is 2 is the one whose sine is 1 / 2, or 30 degrees.
        m_curValue = key.reciprocal ? key.inverseHyperbolic(1.0 / x) : key.inverseHyperbolic(x);
    } else if (inverse) {
        form = 1;
        m_curValue = key.reciprocal ? key.inverse(1.0 / x) : key.inverse(x);
    } else if (hyperbolic) {
        form = 2;
        // Without inverse the reciprocal is taken of the result: a sine of 0.5 gives a cosecant of
        // 2.
        m_curValue = key.reciprocal ? 1.0 / key.hyperbolic(x) : key.hyperbolic(x);
    } else {
        m_curValue = key.reciprocal ? 1.0 / key.plain(x) : key.plain(x);
    }

    // With inverse the result is the angle, so the conversion comes after the call. Just one of
    // the two conversions can run for a key press.
    if (deg() && inv())
        m_curValue *= radiansToDegrees;

    if (!list) {
        tape(QStringLiteral("\r"));
        // The prefixes come before the name, giving for example "Inverse Hyperbolic Cosine = ".
        if (inv())
            tape(QStringLiteral("Inverse "));
        if (hyp())
            tape(QStringLiteral("Hyperbolic "));
        numberToTextBox(m_curValue);
        tape(QString::fromLatin1(key.name));
        tape(display());
        tape(QStringLiteral("\r"));
    }
    // The form is already in the recorded word, so the switches are not recorded with it.
    record(QString::fromLatin1(key.words[form]), QStringLiteral("val"), QStringLiteral("val"));
}

void CommandGatherer::commandSin()
{
    trigKey({sinOp, asinOp, sinhOp, asinhOp, false, &NumberList::sinListHyp, "Sine = ",
             {"sin", "asin", "sinh", "asinhOp"}});
}

void CommandGatherer::commandCos()
{
    trigKey({cosOp, acosOp, coshOp, acoshOp, false, &NumberList::cosListHyp, "Cosine = ",
             {"cos", "acos", "cosh", "acosh"}});
}

void CommandGatherer::commandTan()
{
    trigKey({tanOp, atanOp, tanhOp, atanhOp, false, &NumberList::tanListHyp, "Tangent = ",
             {"tan", "atan", "tanh", "atanh"}});
}

void CommandGatherer::commandCsc()
{
    trigKey({sinOp, asinOp, sinhOp, asinhOp, true, &NumberList::cscListHyp, "Cosecant = ",
             {"csc", "acsc", "csch", "acsch"}});
}

void CommandGatherer::commandSec()
{
    // Passes the cosine functions unchanged; the true flag alone makes this the secant.
    trigKey({cosOp, acosOp, coshOp, acoshOp, true, &NumberList::secListHyp, "Secant = ",
             {"sec", "asec", "sech", "asech"}});
}

void CommandGatherer::commandCot()
{
    trigKey({tanOp, atanOp, tanhOp, atanhOp, true, &NumberList::cotListHyp, "Cotangent = ",
             {"cot", "acot", "coth", "acoth"}});
}
