#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ScriptHost;

// One operand of a statement, resolved when the script is scanned: what it reads and where an
// assignment to it lands. Only the values behind it (variables, the keypad, the list, the
// constants table) are looked up when it runs.
struct ScriptOperand {
    enum class Kind : std::uint8_t {
        none,      // missing, or names nothing that can be read: reads 0, takes no assignment
        number,    // a literal or a code word: reads its number, takes no assignment
        var,       // var[index]
        varOfVar,  // var[var[index]]
        val,       // the keypad's value
        list,      // list[index]
        listOfVar, // list[var[index]]
        constant,  // const[name]
        length,    // the list's item count
        arg,       // the calling statement's operand number index, inside a sub-script
    };
    Kind kind = Kind::none;
    bool present = false; // the statement has this piece at all
    int index = 0;
    double number = 0.0;
    QString name;                 // a constant's name
    std::optional<QString> text;  // the text form display writes ("\" a line break, "..." the text)

    static ScriptOperand resolve(const QString& piece);
};

// The interpreter state that passes from statement to statement of one script (or sub-script).
struct ScriptState {
    // One open if: its first branch runs, its condition held, its else has been met.
    struct If {
        bool inIf = true;
        bool passedIf = false;
        bool inElse = false;
    };
    // One open loop: the statement that opened it, passes left (-1 for a condition loop), its
    // target, and for a condition loop the comparison value and code.
    struct Loop {
        qsizetype start = 0;
        int loop = 0;
        ScriptOperand target;
        double value = 0.0;
        double cond = 0.0;
    };

    std::vector<If> ifs;
    int extra = 0;   // ifs met, and not yet closed, inside a branch being skipped
    int mode = 0;    // reserved
    std::array<double, 10> vars{};
    qsizetype current = 0; // the statement running, or the one the next starts after
    std::vector<Loop> loops;
    int defaultMode = -5;
    // A sub-script's operands arg[0] to arg[2] (the calling statement's operands).
    const std::array<ScriptOperand, 3>* args = nullptr;
    // The state of the statement that started this sub-script; its assignments through arg[N] land there.
    ScriptState* subBools = nullptr;
};

// One statement of a scanned script: its word, resolved to what it does, and up to three operands.
class ScriptCommand {
public:
    // The statements of a script text, scanned once: ":" opens a statement, "(" and "," cut its
    // pieces, ")" or ";" end it, quotes hide every cutting character; an unended statement at
    // the end is dropped, as is a fifth piece.
    static std::vector<ScriptCommand> scan(const QString& text);

    const QString& word() const { return m_word; }
    int wordCode() const { return m_code; }
    const std::array<ScriptOperand, 3>& operands() const { return m_operands; }
    const ScriptOperand& target() const { return m_operands[0]; }
    const ScriptOperand& argument() const { return m_operands[1]; }
    const ScriptOperand& modification() const { return m_operands[2]; }

    // Whether the script library had a file for the word, as of the library's listing `generation`.
    int libraryGeneration = -1;
    bool namesFile = false;

private:
    explicit ScriptCommand(const std::array<std::optional<QString>, 4>& pieces);

    QString m_word;
    int m_code = 0;
    std::array<ScriptOperand, 3> m_operands;
};

// Reads and writes operands against the host and the states.
namespace ScriptOperands {
// Every kind but a variable and a number, which the inline forms below take themselves.
double readOther(const ScriptOperand& operand, const ScriptState& state, ScriptHost& host);
void writeOther(const ScriptOperand& operand, double value, ScriptState& state, ScriptHost& host);

// Variables and numbers are most of what a loop reads and writes: kept inline in the interpreter.
inline double read(const ScriptOperand& operand, const ScriptState& state, ScriptHost& host)
{
    if (operand.kind == ScriptOperand::Kind::var)
        return state.vars[std::size_t(operand.index)];
    if (operand.kind == ScriptOperand::Kind::number)
        return operand.number;
    return readOther(operand, state, host);
}

inline void write(const ScriptOperand& operand, double value, ScriptState& state, ScriptHost& host)
{
    if (operand.kind == ScriptOperand::Kind::var)
        state.vars[std::size_t(operand.index)] = value;
    else
        writeOther(operand, value, state, host);
}
}
