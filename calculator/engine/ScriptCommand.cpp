/*
 * Parses script text into statements and gives their operands values to read or places to write.
 * scan cuts the text into pieces, and the constructor takes the first as the command word and
 * resolves up to three more as operands. Resolving fixes only what an operand refers to;
 * variables, list items and the host's value are looked up when readOther or writeOther runs, so a
 * parsed statement can run repeatedly against changing state. Inside a sub-script, arg[N] leads
 * through the state to the caller's operand and the caller's own variables.
 */
#include "ScriptCommand.h"

#include "ScriptHost.h"
#include "ScriptText.h"
#include "ScriptWords.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace {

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

ScriptOperand numberOperand(double value)
{
    ScriptOperand operand;
    operand.kind = ScriptOperand::Kind::number;
    operand.number = value;
    return operand;
}

// An operand's text read as a value, as a statement names it (without arg[N]).
ScriptOperand valueOperand(const QString& text)
{
    using Kind = ScriptOperand::Kind;
    ScriptOperand operand;
    // An index operand names the number at `numberAt`, or, when "var" stands there, the value
    // of the variable numbered four places further on.
    const auto indexed = [&](qsizetype numberAt, Kind direct, Kind ofVar) {
        // In "list[var[3]]" the inner word starts at 5 and its number at 9, hence the step of
        // four. An inner number outside 0 to 9 leaves the operand at its default kind.
        if (varAt(text, numberAt)) {
            const int k = ScriptText::leadingInteger(text, numberAt + 4);
            if (k >= 0 && k <= 9) {
                operand.kind = ofVar;
                operand.index = k;
            }
        } else {
            operand.kind = direct;
            operand.index = ScriptText::leadingInteger(text, numberAt);
        }
    };
    // The number in "var[7]" starts at position 4. A direct index outside 0 to 9 is dropped here
    // because readOther and writeOther index the variables with it unchecked.
    if (begins(text, QLatin1StringView("var"))) {
        indexed(4, Kind::var, Kind::varOfVar);
        if (operand.kind == Kind::var && (operand.index < 0 || operand.index > 9))
            operand.kind = Kind::none;
        return operand;
    }
    if (is(text, QLatin1StringView("val"))) {
        operand.kind = Kind::val;
        return operand;
    }
    // Keywords become negative numbers, as do less, more and equal below. The resulting operand is
    // the same as for the typed number, so "hex" and -6 cannot be told apart afterwards.
    static const struct {
        const char* word;
        double value;
    } codes[] = {{"not", -3}, {"dec", -5}, {"hex", -6}, {"oct", -7}, {"bin", -8}};
    for (const auto& code : codes)
        if (is(text, QLatin1StringView(code.word)))
            return numberOperand(code.value);
    if (begins(text, QLatin1StringView("list"))) {
        // The index is not checked against the list here, since the list may change length before
        // the statement runs.
        indexed(5, Kind::list, Kind::listOfVar);
        return operand;
    }
    if (is(text, QLatin1StringView("less")))
        return numberOperand(-1);
    if (is(text, QLatin1StringView("more")))
        return numberOperand(-2);
    if (begins(text, QLatin1StringView("const"))) {
        operand.kind = Kind::constant;
        // Drops the six characters of "const[" and the closing one: "const[g]" has size 8 and
        // leaves "g". Seven characters or fewer leave an empty name.
        operand.name = text.size() > 7 ? text.mid(6, text.size() - 7) : QString();
        return operand;
    }
    if (is(text, QLatin1StringView("equal")))
        return numberOperand(-4);
    if (is(text, QLatin1StringView("pi")))
        return numberOperand(3.141592653589793);
    if (is(text, QLatin1StringView("e")))
        return numberOperand(2.718281828459045);
    if (is(text, QLatin1StringView("length"))) {
        operand.kind = Kind::length;
        return operand;
    }
    // The recorder's form of NaN (infinities it writes as numbers beyond the double range).
    if (is(text, QLatin1StringView("nan")))
        return numberOperand(std::numeric_limits<double>::quiet_NaN());
    // Whatever matched no word above is read as a number.
    return numberOperand(ScriptText::leadingNumber(text));
}

std::optional<QString> textForm(const QString& text)
{
    if (text.startsWith(QLatin1Char('\\')))
        return QStringLiteral("\r");
    // Cuts one character from each end, so "ab" in quotes gives ab. A lone quote gives an empty
    // text, which still differs from the nullopt of an operand that is no text.
    if (text.startsWith(QLatin1Char('"')))
        return text.size() > 1 ? text.mid(1, text.size() - 2) : QString();
    return std::nullopt;
}

// The variable an indirect operand names, or -1 when its index variable holds NaN.
int indirectIndex(const ScriptOperand& operand, const ScriptState& state)
{
    // The -1 fails the index >= 0 test that each use of this result makes, so a NaN index reads 0
    // and writes nothing.
    const double k = state.vars[std::size_t(operand.index)];
    return std::isnan(k) ? -1 : ScriptText::truncated(k);
}

} // namespace

ScriptOperand ScriptOperand::resolve(const QString& piece)
{
    ScriptOperand operand;
    if (begins(piece, QLatin1StringView("arg"))) {
        // Only arg[0] to arg[2] exist, matching the three operands a statement can carry.
        const int n = ScriptText::leadingInteger(piece, 4);
        if (n >= 0 && n <= 2) {
            operand.kind = Kind::arg;
            operand.index = n;
        }
    } else {
        operand = valueOperand(piece);
    }
    // Set for whatever piece was given, even one that names nothing valid, so a bad operand can be
    // told from a missing one. The text form is kept beside the value form, and a command can use
    // either.
    operand.present = true;
    operand.text = textForm(piece);
    return operand;
}

// The code is computed from m_word, so m_word has to stay declared before m_code in the class.
// Piece 1 becomes operand 0, and operands without a piece keep their defaults.
ScriptCommand::ScriptCommand(const std::array<std::optional<QString>, 4>& pieces)
    : m_word(pieces[0].value_or(QString()))
    , m_code(ScriptWords::code(m_word))
{
    for (int i = 0; i < 3; ++i)
        if (pieces[std::size_t(i) + 1])
            m_operands[std::size_t(i)] = ScriptOperand::resolve(*pieces[std::size_t(i) + 1]);
}

// Walks the text once, with two flags for being inside a statement and inside quotes. For example,
// ":word(var[1],5)" yields the pieces word, var[1] and 5. Pieces are not trimmed, and a statement
// with no closing mark by the end of the text is not added.
std::vector<ScriptCommand> ScriptCommand::scan(const QString& text)
{
    std::vector<ScriptCommand> statements;
    std::array<std::optional<QString>, 4> pieces;
    const auto addPiece = [&pieces](QString piece) {
        // Fills the first free slot; pieces after the fourth are dropped.
        for (std::optional<QString>& slot : pieces) {
            if (!slot) {
                slot = std::move(piece);
                return;
            }
        }
    };
    bool inside = false;
    bool quoting = false;
    qsizetype pieceStart = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QChar c = text[p];
        // Text between statements is skipped until the next colon.
        if (!inside) {
            if (c == u':') {
                inside = true;
                pieces = {};
                pieceStart = p + 1;
            }
        } else if (quoting) {
            // Inside quotes, brackets, commas and semicolons are ordinary characters, and only
            // another quote ends the stretch.
            if (c == u'"')
                quoting = false;
        } else if (c == u')' || c == u';') {
            // Either mark ends a statement, so ":word;" gives a word without operands, while
            // ":word()" also gives an empty first operand that counts as present.
            inside = false;
            addPiece(text.mid(pieceStart, p - pieceStart));
            statements.push_back(ScriptCommand(pieces));
        } else if (c == u'(' || c == u',') {
            addPiece(text.mid(pieceStart, p - pieceStart));
            pieceStart = p + 1;
        } else if (c == u'"') {
            quoting = true;
        }
    }
    return statements;
}

namespace ScriptOperands {

// A missing operand reads 0 and takes no assignment; so does arg[N] outside a sub-script or for
// an operand the caller did not give.
double readOther(const ScriptOperand& operand, const ScriptState& state, ScriptHost& host)
{
    using Kind = ScriptOperand::Kind;
    // Direct variable indexes were checked during parsing; indirect ones depend on current values
    // and are checked at each read.
    switch (operand.kind) {
    case Kind::none: return 0.0;
    case Kind::number: return operand.number;
    case Kind::var: return state.vars[std::size_t(operand.index)];
    case Kind::varOfVar: {
        const int index = indirectIndex(operand, state);
        return index >= 0 && index <= 9 ? state.vars[std::size_t(index)] : 0.0;
    }
    case Kind::val: return host.getValue();
    case Kind::list:
    case Kind::listOfVar: {
        const int index = operand.kind == Kind::list ? operand.index : indirectIndex(operand, state);
        // The host is asked only for rows that exist now; other indexes read 0.
        return index >= 0 && index < host.listCount() ? host.listItem(index) : 0.0;
    }
    case Kind::constant: return host.constant(operand.name);
    case Kind::length: return host.listCount();
    case Kind::arg: {
        if (!state.args || !state.subBools)
            return 0.0;
        const ScriptOperand& given = (*state.args)[std::size_t(operand.index)];
        // The caller's operand is read in the caller's state; its own arg[N] reads 0 there.
        return given.present && given.kind != Kind::arg ? read(given, *state.subBools, host) : 0.0;
    }
    }
    return 0.0;
}

// Mirrors readOther for assignment; a target that cannot be resolved leaves everything unchanged.
void writeOther(const ScriptOperand& operand, double value, ScriptState& state, ScriptHost& host)
{
    using Kind = ScriptOperand::Kind;
    switch (operand.kind) {
    case Kind::var: state.vars[std::size_t(operand.index)] = value; break;
    case Kind::varOfVar: {
        const int index = indirectIndex(operand, state);
        if (index >= 0 && index <= 9)
            state.vars[std::size_t(index)] = value;
        break;
    }
    case Kind::val: host.setValue(value); break;
    case Kind::list:
    case Kind::listOfVar: {
        const int index = operand.kind == Kind::list ? operand.index : indirectIndex(operand, state);
        // Unlike reading, only negative indexes stop here. An index at or past the end of the list
        // is passed on to the host.
        if (index >= 0)
            host.setListItem(index, value);
        break;
    }
    case Kind::arg: {
        if (!state.args || !state.subBools)
            break;
        // Assigning to arg[N] changes what the caller passed: if the caller gave var[3] as its
        // first operand, writing arg[0] sets variable 3 in the caller's state.
        const ScriptOperand& given = (*state.args)[std::size_t(operand.index)];
        if (given.present && given.kind != Kind::arg)
            write(given, value, *state.subBools, host);
        break;
    }
    // Literals, constants and the list length are no places to store a value, so the assignment is
    // silently ignored.
    case Kind::none:
    case Kind::number:
    case Kind::constant:
    case Kind::length: break;
    }
}

} // namespace ScriptOperands
