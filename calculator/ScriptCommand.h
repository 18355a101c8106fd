#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

class ScriptHost;
class ScriptLibrary;

// The interpreter state that passes from statement to statement of one script (or sub-script).
struct ScriptState {
    // One open if: its first branch runs, its condition held, its else has been met.
    struct If {
        bool inIf = true;
        bool passedIf = false;
        bool inElse = false;
    };
    // One open loop: where it started, passes left (-1 for a condition loop), its target text,
    // and for a condition loop the comparison value and code.
    struct Loop {
        qsizetype start = 0;
        int loop = 0;
        QString target;
        double value = 0.0;
        double cond = 0.0;
    };

    std::vector<If> ifs;
    int extra = 0;   // ifs met, and not yet closed, inside a branch being skipped
    int mode = 0;    // reserved
    std::array<double, 10> vars{};
    qsizetype current = 0; // scan position
    std::vector<Loop> loops;
    int defaultMode = -5;
    // A sub-script's operands arg[0] to arg[2] (the calling statement's pieces).
    std::optional<std::array<std::optional<QString>, 3>> args;
    // The state of the statement that started this sub-script; its assignments through arg[N] land there.
    ScriptState* subBools = nullptr;
};

// One statement: its word and up to three operands, and what the word does.
class ScriptCommand {
public:
    // The library is where statement words find sub-script files.
    ScriptCommand(ScriptHost& host, ScriptLibrary& library);

    void addCommand(const QString& text) { m_command = text; }
    void addTarg(const QString& text) { m_target = text; }
    void addArg(const QString& text) { m_argument = text; }
    void addMod(const QString& text) { m_modification = text; }
    // Fills the first missing piece (word, target, argument, modification); a fifth piece is dropped.
    void addNext(const QString& text);

    const std::optional<QString>& commandText() const { return m_command; }
    const std::optional<QString>& targetText() const { return m_target; }
    const std::optional<QString>& argumentText() const { return m_argument; }
    const std::optional<QString>& modificationText() const { return m_modification; }

    // Runs the statement on the state. When its word names a sub-script file, nothing else is
    // done and the file's text is returned: the scanner runs it before going on.
    std::optional<QString> excecute(ScriptState& state);

    double doubleFor(const QString& text, const ScriptState& state) const;
    double target(const ScriptState& state) const;
    double argument(const ScriptState& state) const;
    double modification(const ScriptState& state) const;

    static std::optional<QString> stringFor(const QString& text);
    std::optional<QString> targetString() const;
    std::optional<QString> argumentString() const;
    std::optional<QString> modificationString() const;

    void setValueFor(const QString& text, double value, ScriptState& state);
    void setTarget(double value, ScriptState& state);
    void setArgument(double value, ScriptState& state);
    void setModification(double value, ScriptState& state);

private:
    double operand(const std::optional<QString>& piece, const ScriptState& state) const;
    void setOperand(const std::optional<QString>& piece, double value, ScriptState& state);
    bool variableIndex(const QString& text, qsizetype numberAt, const ScriptState& state, int& index) const;
    void display(const ScriptState& state);
    void runWord(int word, ScriptState& state);

    ScriptHost& m_host;
    ScriptLibrary& m_library;
    std::optional<QString> m_command;
    std::optional<QString> m_target;
    std::optional<QString> m_argument;
    std::optional<QString> m_modification;
};
