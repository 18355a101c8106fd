#pragma once

#include "ScriptCommand.h"
#include "ScriptLibrary.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class ScriptHost;

// One run of a script: scans each text once into statements, then runs them, running
// sub-scripts in place.
// It can run in slices (step) so that a window stays responsive, and be stopped between two
// statements. When it ends, in whatever way, the keypad engine is told that the next digit
// starts a new number.
class ScriptRun {
public:
    enum class Status { running, finished, stopped, tooDeep };

    // Sub-scripts may nest this deep; a call beyond it ends the run.
    static constexpr int maxSubScriptDepth = 64;

    ScriptRun(ScriptHost& host, const QString& text);
    ~ScriptRun();

    // Runs at most `statements` statements; the status afterwards.
    Status step(int statements);
    // Runs to the end (or until stopped from within).
    Status run();
    // Ends the run after the statement that is running, if any; writes a note to the output.
    void stop();

    Status status() const { return m_status; }
    bool isRunning() const { return m_status == Status::running; }
    // The main script's state, for those who look after a run (tests).
    const ScriptState& state() const;

    // One whole run of a script text.
    static Status execute(ScriptHost& host, const QString& text);

private:
    struct Frame;
    using Program = std::vector<ScriptCommand>;

    // Runs up to `budget` statements, at least one; ends the run when none is left. How many ran.
    int runStatements(int budget);
    // Runs the top frame's next statement; false when none was left.
    bool runNextStatement();
    void execute(const ScriptCommand& statement, ScriptState& state);
    void runWord(const ScriptCommand& statement, ScriptState& state);
    void display(const ScriptCommand& statement, const ScriptState& state);
    std::shared_ptr<Program> program(const QString& text);
    void finish(Status status);

    ScriptHost& m_host;
    ScriptLibrary m_library;
    QHash<QString, std::shared_ptr<Program>> m_programs; // sub-script texts, scanned once a run
    std::vector<std::unique_ptr<Frame>> m_frames;
    Status m_status = Status::running;
    bool m_inStep = false;
    bool m_stopRequested = false;
};
