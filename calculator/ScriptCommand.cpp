/*
 * Holds and runs one script command of up to four pieces: word, target, argument and modification.
 * addNext fills them in that order, then excecute runs the command on a ScriptState, which carries
 * variables, open ifs and loops and the script position from one command to the next. A word found
 * in the script library comes back as text for the caller to run; branch words and skipped
 * branches are settled next, and the rest goes through the word table to runWord. Operands are
 * read by doubleFor and written by setValueFor.
 */
#include "ScriptCommand.h"

#include "BitOperations.h"
#include "CNumberFormat.h"
#include "NumberText.h"
#include "ScriptHost.h"
#include "ScriptLibrary.h"
#include "ScriptText.h"

#include <QHash>
#include <cmath>
#include <cstdlib>

namespace {

// Used by the angle and inverse helpers in runWord: 90 degrees times the first factor is about
// 1.5708 radians.
constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kRadiansToDegrees = 57.29577951308231;

// Lives in the anonymous namespace, so the class cannot name it in its header; that is why runWord
// takes a plain int.
enum Word {
    Set, Display, LoopWord, EndLoop, If, Mode, Increment, Copy, Random, Round, Add, Subtract, Mult, Divide,
    Log, Cm, Ee, Pr, Pwr, Root, Abs, Factorial, Ln, Square, Sqrt, Band, Bor, Bxor, Bnot, Bleft, Bright,
    Sin, Cos, Tan, Csc, Sec, Cot, Asin, Acos, Atan, Acsc, Asec, Acot, Asinh, Acosh, Atanh, Acsch, Asech,
    Acoth, Sinh, Cosh, Tanh, Csch, Sech, Coth, Deviation, Mean, Median, Normalize, Length, Product, Sum,
    Variance
};

// Built once, on first use. The keys have to be in lower case because excecute folds the word
// before looking it up. Two spellings may share a value, as "root" and "rt" do.
const QHash<QString, int>& words()
{
    static const QHash<QString, int> table = {
        {"set", Set}, {"display", Display}, {"loop", LoopWord}, {"endloop", EndLoop}, {"if", If},
        {"mode", Mode}, {"increment", Increment}, {"copy", Copy}, {"random", Random}, {"round", Round},
        {"add", Add}, {"subtract", Subtract}, {"mult", Mult}, {"divide", Divide}, {"log", Log}, {"cm", Cm},
        {"ee", Ee}, {"pr", Pr}, {"pwr", Pwr}, {"root", Root}, {"rt", Root}, {"abs", Abs},
        {"factorial", Factorial}, {"ln", Ln}, {"square", Square}, {"sqrt", Sqrt}, {"band", Band},
        {"bor", Bor}, {"bxor", Bxor}, {"bnot", Bnot}, {"bleft", Bleft}, {"bright", Bright},
        {"sin", Sin}, {"cos", Cos}, {"tan", Tan}, {"csc", Csc}, {"sec", Sec}, {"cot", Cot},
        {"asin", Asin}, {"acos", Acos}, {"atan", Atan}, {"acsc", Acsc}, {"asec", Asec}, {"acot", Acot},
        {"asinhop", Asinh}, {"acosh", Acosh}, {"atanh", Atanh}, {"acsch", Acsch}, {"asech", Asech},
        {"acoth", Acoth}, {"sinh", Sinh}, {"cosh", Cosh}, {"tanh", Tanh}, {"csch", Csch}, {"sech", Sech},
        {"coth", Coth}, {"deviation", Deviation}, {"mean", Mean}, {"median", Median},
        {"normalize", Normalize}, {"length", Length}, {"product", Product}, {"sum", Sum},
        {"variance", Variance},
    };
    return table;
}

bool is(const QString& text, QLatin1StringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

bool begins(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// "var" at a position the text is long enough to hold.
bool varAt(const QString& text, qsizetype at)
{
    return text.size() >= at + 3 && QStringView(text).mid(at, 3).compare(QLatin1StringView("var"), Qt::CaseInsensitive) == 0;
}

// The comparison codes of if and condition loops: -1 less, -2 more, -3 not, -4 equal.
bool compares(double left, int code, double right)
{
    // With NaN on either side only "not" holds, as != is true for NaN. An unknown code is false,
    // so an if takes its else branch and a condition loop ends.
    switch (code) {
    case -1: return left < right;
    case -2: return left > right;
    case -3: return left != right;
    case -4: return left == right;
    default: return false;
    }
}

} // namespace

ScriptCommand::ScriptCommand(ScriptHost& host, ScriptLibrary& library)
    : m_host(host)
    , m_library(library)
{
}

void ScriptCommand::addNext(const QString& text)
{
    // Position alone gives a piece its role: in "add var[0] 2 3" the target is var[0], the
    // argument 2 and the modification 3. A fifth piece is dropped.
    for (std::optional<QString>* piece : {&m_command, &m_target, &m_argument, &m_modification}) {
        if (!*piece) {
            *piece = text;
            return;
        }
    }
}

// The variable an index operand names: the number read at `numberAt`, or, when "var" stands
// there, the value of the variable numbered four places further on.
bool ScriptCommand::variableIndex(const QString& text, qsizetype numberAt, const ScriptState& state, int& index) const
{
    if (varAt(text, numberAt)) {
        // In "var[var[2]]" the outer number would start at 4; "var" stands there instead, so the
        // inner digit is read at 8. If var[2] holds 5, the index is 5. An inner variable that is
        // out of range or NaN gives no index, so a read yields 0.0 and a write does nothing.
        const int k = ScriptText::leadingInteger(text, numberAt + 4);
        if (k < 0 || k > 9 || std::isnan(state.vars[k]))
            return false;
        index = ScriptText::truncated(state.vars[k]);
        return true;
    }
    index = ScriptText::leadingInteger(text, numberAt);
    return true;
}

// Turns an operand into a number. Keywords become negative codes: less, more, not and equal give
// -1 to -4 for compares, and dec, hex, oct and bin give -5 to -8 for display. Text that matches no
// form is read as a literal number.
double ScriptCommand::doubleFor(const QString& text, const ScriptState& state) const
{
    int index = 0;
    if (begins(text, QLatin1StringView("var"))) {
        if (!variableIndex(text, 4, state, index) || index < 0 || index > 9)
            return 0.0;
        return state.vars[index];
    }
    if (is(text, QLatin1StringView("val")))
        return m_host.getValue();
    if (is(text, QLatin1StringView("not")))
        return -3;
    if (is(text, QLatin1StringView("dec")))
        return -5;
    if (is(text, QLatin1StringView("hex")))
        return -6;
    if (is(text, QLatin1StringView("oct")))
        return -7;
    if (is(text, QLatin1StringView("bin")))
        return -8;
    if (begins(text, QLatin1StringView("list"))) {
        // The number starts at 5 here, after "list[". A position outside the list reads 0.0.
        if (!variableIndex(text, 5, state, index) || index < 0 || index >= m_host.listCount())
            return 0.0;
        return m_host.listItem(index);
    }
    if (is(text, QLatin1StringView("less")))
        return -1;
    if (is(text, QLatin1StringView("more")))
        return -2;
    // Cuts the name out of the brackets: "const[g]" has 8 characters, so mid(6, 1) gives "g". At 7
    // characters or fewer there is no name, and an empty one is passed.
    if (begins(text, QLatin1StringView("const")))
        return m_host.constant(text.size() > 7 ? text.mid(6, text.size() - 7) : QString());
    if (is(text, QLatin1StringView("equal")))
        return -4;
    if (is(text, QLatin1StringView("pi")))
        return 3.141592653589793;
    if (is(text, QLatin1StringView("e")))
        return 2.718281828459045;
    if (is(text, QLatin1StringView("length")))
        return m_host.listCount();
    return ScriptText::leadingNumber(text);
}

// A missing operand reads 0 and takes no assignment; so does arg[N] outside a sub-script or for
// an operand the caller did not give.
double ScriptCommand::operand(const std::optional<QString>& piece, const ScriptState& state) const
{
    if (!piece)
        return 0.0;
    if (begins(*piece, QLatin1StringView("arg"))) {
        const int n = ScriptText::leadingInteger(*piece, 4);
        if (!state.args || !state.subBools || n < 0 || n > 2 || !(*state.args)[n])
            return 0.0;
        // The caller's operand text is evaluated in the caller's state, not in this one. If the
        // sub-script was given var[2], then arg[N] reads the caller's var[2], whatever the
        // sub-script keeps in its own.
        return doubleFor(*(*state.args)[n], *state.subBools);
    }
    return doubleFor(*piece, state);
}

double ScriptCommand::target(const ScriptState& state) const
{
    return operand(m_target, state);
}

double ScriptCommand::argument(const ScriptState& state) const
{
    return operand(m_argument, state);
}

double ScriptCommand::modification(const ScriptState& state) const
{
    return operand(m_modification, state);
}

// Recognizes text operands. A leading backslash yields a carriage return whatever follows it; a
// leading quote yields the text without its first and last characters. Anything else returns
// nullopt, which tells the caller to treat the operand as a number.
std::optional<QString> ScriptCommand::stringFor(const QString& text)
{
    if (text.startsWith(QLatin1Char('\\')))
        return QStringLiteral("\r");
    if (text.startsWith(QLatin1Char('"')))
        return text.size() > 1 ? text.mid(1, text.size() - 2) : QString();
    return std::nullopt;
}

std::optional<QString> ScriptCommand::targetString() const
{
    return m_target ? stringFor(*m_target) : std::nullopt;
}

std::optional<QString> ScriptCommand::argumentString() const
{
    return m_argument ? stringFor(*m_argument) : std::nullopt;
}

std::optional<QString> ScriptCommand::modificationString() const
{
    return m_modification ? stringFor(*m_modification) : std::nullopt;
}

// Writes to a variable, the current value or a list position. Other operands, such as literals and
// constants, cannot be assigned, and the write is dropped without a message.
void ScriptCommand::setValueFor(const QString& text, double value, ScriptState& state)
{
    int index = 0;
    if (begins(text, QLatin1StringView("var"))) {
        if (variableIndex(text, 4, state, index) && index >= 0 && index <= 9)
            state.vars[index] = value;
    } else if (is(text, QLatin1StringView("val"))) {
        m_host.setValue(value);
    } else if (begins(text, QLatin1StringView("list"))) {
        // No upper limit is tested here, unlike the read in doubleFor; how to treat a position
        // past the end is up to the host.
        if (variableIndex(text, 5, state, index) && index >= 0)
            m_host.setListItem(index, value);
    }
}

void ScriptCommand::setOperand(const std::optional<QString>& piece, double value, ScriptState& state)
{
    if (!piece)
        return;
    if (begins(*piece, QLatin1StringView("arg"))) {
        const int n = ScriptText::leadingInteger(*piece, 4);
        // Stores into the state that the arguments came from, which is how a sub-script hands a
        // result back to its caller.
        if (state.args && state.subBools && n >= 0 && n <= 2 && (*state.args)[n])
            setValueFor(*(*state.args)[n], value, *state.subBools);
        return;
    }
    setValueFor(*piece, value, state);
}

void ScriptCommand::setTarget(double value, ScriptState& state)
{
    setOperand(m_target, value, state);
}

void ScriptCommand::setArgument(double value, ScriptState& state)
{
    setOperand(m_argument, value, state);
}

void ScriptCommand::setModification(double value, ScriptState& state)
{
    setOperand(m_modification, value, state);
}

// Returns the text of a library script that the caller must run, or nullopt when the command has
// been dealt with here. The order of the tests matters: else and endif have to be seen even in a
// skipped branch, or it could never end.
std::optional<QString> ScriptCommand::excecute(ScriptState& state)
{
    const QString word = m_command.value_or(QString());
    // A file in the script library replaces any word, also inside a branch being skipped.
    if (std::optional<QString> text = m_library.subScriptText(word))
        return text;

    const QString key = word.toCaseFolded();
    if (key == QLatin1StringView("else")) {
        // While extra is above 0 this else belongs to an if nested in the skipped branch, so the
        // open if must not change sides.
        if (state.extra == 0 && !state.ifs.empty()) {
            state.ifs.back().inIf = false;
            state.ifs.back().inElse = true;
        }
        return std::nullopt;
    }
    if (key == QLatin1StringView("endif")) {
        // Closes the nested ifs counted in extra before the one on the stack. An endif with
        // nothing open is ignored.
        if (state.extra > 0)
            --state.extra;
        else if (!state.ifs.empty())
            state.ifs.pop_back();
        return std::nullopt;
    }
    if (!state.ifs.empty()) {
        const ScriptState::If& open = state.ifs.back();
        // A condition that held skips from else on; one that failed skips until else. For an if,
        // else and endif inside the skipped part, extra goes from 0 to 1, the else is ignored and
        // the endif brings it back to 0, so the next else is ours again.
        if ((open.passedIf && open.inElse) || (!open.passedIf && open.inIf)) {
            // The else and endif of an if inside the skipped branch belong to it, not to ours.
            if (key == QLatin1StringView("if"))
                ++state.extra;
            return std::nullopt;
        }
    }
    // Looked up only after the skip test, so an unknown word in a skipped branch prints no
    // message.
    const auto found = words().constFind(key);
    if (found == words().constEnd()) {
        m_host.insertOutput(QStringLiteral("Unrecognized command."));
        return std::nullopt;
    }
    runWord(found.value(), state);
    return std::nullopt;
}

void ScriptCommand::display(const ScriptState& state)
{
    int mode = state.defaultMode;
    // A given argument decides the format: "display val hex" yields -6 and prints in hex. Without
    // one, a text target is printed as it stands, and a number uses the format set by the last
    // mode command.
    if (m_argument) {
        mode = ScriptText::truncated(argument(state));
    } else if (const std::optional<QString> text = targetString()) {
        m_host.insertOutput(*text);
        return;
    }
    const double value = target(state);
    switch (mode) {
    case -5: m_host.insertOutput(CNumberFormat::g(value)); break;
    case -6: m_host.insertOutput(hexString(value)); break;
    case -7: m_host.insertOutput(octString(value)); break;
    case -8: m_host.insertOutput(binString(value)); break;
    default: m_host.insertOutput(QStringLiteral("Invalid mode!")); break;
    }
}

// Carries out one word from the table. Most cases compute from the argument and modification and
// store in the target; loop, if and mode change the script state instead.
void ScriptCommand::runWord(int word, ScriptState& state)
{
    // These helpers evaluate the operand anew at each call, and "val" or a list item asks the host
    // each time. Operands are read before the target is written, so "add var[0] var[0] 1" with
    // var[0] = 4 stores 5.
    const auto A = [&] { return argument(state); };
    const auto M = [&] { return modification(state); };
    const auto T = [&](double value) { setTarget(value, state); };
    // The trigonometric words read the angle unit when they run.
    const auto angle = [&] { return m_host.deg() ? A() * kDegreesToRadians : A(); };
    const auto inverse = [&](double radians) { return m_host.deg() ? radians * kRadiansToDegrees : radians; };

    switch (word) {
    case Set: T(A()); break;
    case Display: display(state); break;
    case LoopWord: {
        ScriptState::Loop loop;
        // Remembers the script position, which endloop puts back for another pass.
        loop.start = state.current;
        loop.target = m_target.value_or(QString());
        // A third operand makes it a condition loop, marked by -1. The limit and comparison are
        // evaluated once, here, while the target is kept as text so that endloop can read its
        // current value.
        if (m_modification) {
            loop.loop = -1;
            loop.value = M();
            loop.cond = A();
        } else {
            // The count is tested only at endloop, so the body runs at least once, even for a
            // count of 0.
            loop.loop = ScriptText::truncated(target(state));
        }
        state.loops.push_back(std::move(loop));
        break;
    }
    case EndLoop: {
        // An endloop without an open loop is ignored.
        if (state.loops.empty())
            break;
        ScriptState::Loop& loop = state.loops.back();
        bool again = false;
        // "loop 3" goes 3, 2, 1 with another pass after the first two, then reaches 0 and is
        // closed: three passes in all.
        if (loop.loop > 0) {
            loop.loop -= 1;
            again = loop.loop > 0;
        } else if (loop.loop == -1) {
            // The loop's own target is tested again, with arg[N] resolved.
            const double value = operand(loop.target, state);
            again = compares(value, ScriptText::truncated(loop.cond), ScriptText::truncated(loop.value));
        }
        // Going back keeps the entry on the stack for the next test; otherwise it is removed, and
        // an enclosing loop is on top again.
        if (again)
            state.current = loop.start;
        else
            state.loops.pop_back();
        break;
    }
    case If: {
        ScriptState::If open;
        // The comparison is made once and its result kept, so changing the operands inside the
        // branch does not affect where else leads.
        open.passedIf = compares(target(state), ScriptText::truncated(A()), M());
        state.ifs.push_back(open);
        state.extra = 0;
        break;
    }
    // "mode hex" stores -6, which later display commands use when they have no argument.
    case Mode: state.defaultMode = ScriptText::truncated(target(state)); break;
    case Increment: T(target(state) + 1); break;
    // Runs opposite to set: "copy var[0] var[1]" puts the value of var[0] into var[1].
    case Copy: setArgument(target(state), state); break;
    case Random: T(double(std::rand()) / 2147483647.0); break;
    case Round: T(std::round(A())); break;
    case Add: T(A() + M()); break;
    case Subtract: T(A() - M()); break;
    case Mult: T(A() * M()); break;
    // A zero divisor is not trapped; floating-point division stores an infinity or NaN. A variable
    // holding NaN can then no longer serve as an index.
    case Divide: T(A() / M()); break;
    // With a modification it is the logarithm to that base, as for 8 and 2, which give 3; without
    // one, base 10.
    case Log: T(m_modification ? std::log(A()) / std::log(M()) : std::log10(A())); break;
    // Combinations of a things taken b at a time: 5 and 2 give 120 / (2 * 6) = 10. The operands
    // are copied because each is used twice.
    case Cm: {
        const double a = A(), b = M();
        T(fac(a) / (fac(b) * fac(a - b)));
        break;
    }
    // Shifts by a power of ten: 3 and 2 give 300.
    case Ee: T(A() * std::pow(10.0, M())); break;
    // Arrangements, where order counts: 5 and 2 give 120 / 6 = 20, twice the result of cm.
    case Pr: {
        const double a = A(), b = M();
        T(fac(a) / fac(a - b));
        break;
    }
    case Pwr: T(std::pow(A(), M())); break;
    // The modification is the degree of the root: 8 and 3 give 8 to the power 1/3, which is about
    // 2.
    case Root: T(std::pow(A(), 1.0 / M())); break;
    case Abs: T(std::fabs(A())); break;
    case Factorial: T(fac(A())); break;
    case Ln: T(std::log(A())); break;
    case Square: {
        const double a = A();
        T(a * a);
        break;
    }
    case Sqrt: T(std::sqrt(A())); break;
    case Band: T(bandOp(A(), M())); break;
    case Bor: T(borOp(A(), M())); break;
    case Bxor: T(bxorOp(A(), M())); break;
    case Bnot: T(bnotOp(A(), M())); break;
    case Bleft: T(bleftOp(A())); break;
    case Bright: T(brightOp(A())); break;
    case Sin: T(sinOp(angle())); break;
    case Cos: T(cosOp(angle())); break;
    case Tan: T(tanOp(angle())); break;
    // Csc, sec and cot are taken as reciprocals of sine, cosine and tangent: at 30 degrees csc
    // gives about 1 / 0.5 = 2.
    case Csc: T(1.0 / sinOp(angle())); break;
    case Sec: T(1.0 / cosOp(angle())); break;
    case Cot: T(1.0 / tanOp(angle())); break;
    case Asin: T(inverse(asinOp(A()))); break;
    case Acos: T(inverse(acosOp(A()))); break;
    case Atan: T(inverse(atanOp(A()))); break;
    // Inverts the argument first, since csc y = x means sin y = 1 / x. For 2 it takes the arcsine
    // of 0.5, which is 30 in degree mode.
    case Acsc: T(inverse(asinOp(1.0 / A()))); break;
    case Asec: T(inverse(acosOp(1.0 / A()))); break;
    case Acot: T(inverse(atanOp(1.0 / A()))); break;
    case Asinh: T(inverse(asinhOp(A()))); break;
    case Acosh: T(inverse(acoshOp(A()))); break;
    case Atanh: T(inverse(atanhOp(A()))); break;
    case Acsch: T(inverse(asinhOp(1.0 / A()))); break;
    case Asech: T(inverse(acoshOp(1.0 / A()))); break;
    case Acoth: T(inverse(atanhOp(1.0 / A()))); break;
    case Sinh: T(sinhOp(angle())); break;
    case Cosh: T(coshOp(angle())); break;
    case Tanh: T(tanhOp(angle())); break;
    case Csch: T(1.0 / sinhOp(angle())); break;
    case Sech: T(1.0 / coshOp(angle())); break;
    case Coth: T(1.0 / tanhOp(angle())); break;
    // The list words take no operand but the target; the host works out the figure from its own
    // list.
    case Deviation: T(m_host.listStatistic(ScriptStatistic::deviation)); break;
    case Mean: T(m_host.listStatistic(ScriptStatistic::mean)); break;
    case Median: T(m_host.listStatistic(ScriptStatistic::median)); break;
    // Changes the host's list itself, so there is no result to store in a target.
    case Normalize: m_host.normalizeList(); break;
    case Length: T(m_host.listStatistic(ScriptStatistic::length)); break;
    case Product: T(m_host.listStatistic(ScriptStatistic::product)); break;
    case Sum: T(m_host.listStatistic(ScriptStatistic::sum)); break;
    case Variance: T(m_host.listStatistic(ScriptStatistic::variance)); break;
    }
}
