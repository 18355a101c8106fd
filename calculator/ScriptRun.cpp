/*
 * Runs a script one statement at a time on a stack of frames, with the main script at the bottom
 * and each running sub-script above the one that started it. run() repeats step(), step() calls
 * runNextStatement() until its budget is used up, and finish() sets the final status. The scan
 * cuts a statement into pieces for a ScriptCommand, which works on the frame's ScriptState and may
 * hand back the text of a sub-script. Once the status is no longer running, step() and stop()
 * change nothing.
 */
#include "ScriptRun.h"

#include "ScriptHost.h"

// Frames are held by pointer, so one keeps its address while the stack grows; the subBools pointer
// of a sub-script relies on that.
struct ScriptRun::Frame {
    QString text;
    ScriptState state;
    qsizetype p = 0;
    qsizetype pieceStart = 0;
    bool inside = false;
    bool quoting = false;
    // The statement that started the sub-script above this frame; the scan goes on after it.
    bool awaitingSubScript = false;
    std::unique_ptr<ScriptCommand> statement;
};

ScriptRun::ScriptRun(ScriptHost& host, const QString& text)
    : m_host(host)
{
    auto frame = std::make_unique<Frame>();
    frame->text = text;
    m_frames.push_back(std::move(frame));
}

ScriptRun::~ScriptRun() = default;

// The bottom frame is never popped, so front() is valid before, during and after the run.
const ScriptState& ScriptRun::state() const
{
    return m_frames.front()->state;
}

ScriptRun::Status ScriptRun::execute(ScriptHost& host, const QString& text)
{
    ScriptRun run(host, text);
    return run.run();
}

ScriptRun::Status ScriptRun::run()
{
    while (step(4096) == Status::running) {
    }
    return m_status;
}

ScriptRun::Status ScriptRun::step(int statements)
{
    if (m_status != Status::running)
        return m_status;
    m_inStep = true;
    for (int done = 0; done < statements && m_status == Status::running; ++done) {
        // A stop asked for by a statement takes effect here, before the next one starts.
        if (m_stopRequested) {
            finish(Status::stopped);
            break;
        }
        if (!runNextStatement())
            finish(Status::finished);
    }
    m_inStep = false;
    // Catches a stop asked for during the last statement of the budget, after which the loop makes
    // no further test.
    if (m_status == Status::running && m_stopRequested)
        finish(Status::stopped);
    return m_status;
}

void ScriptRun::stop()
{
    if (m_status != Status::running)
        return;
    m_stopRequested = true;
    // Within a step the scan still uses the frames, so finish(), which drops the sub-scripts, is
    // left to step().
    if (!m_inStep)
        finish(Status::stopped);
}

void ScriptRun::finish(Status status)
{
    m_status = status;
    if (status == Status::stopped)
        m_host.insertOutput(QStringLiteral("\rScript stopped.\r"));
    // Sub-scripts go with the run; the main script's state stays readable.
    if (m_frames.size() > 1)
        m_frames.resize(1);
    m_host.newEntry();
}

// Returns false only when the main text is used up; an incomplete statement at the end of a text
// is not run. When a sub-script ends, the same call goes on in its caller, so the return itself
// uses none of the step's budget.
bool ScriptRun::runNextStatement()
{
    while (!m_frames.empty()) {
        Frame& frame = *m_frames.back();
        if (frame.awaitingSubScript) {
            // The caller's state may have changed through arg[N]; its position has not.
            frame.awaitingSubScript = false;
            frame.p = frame.state.current + 1;
            frame.state.current = frame.p;
        }
        const QString& text = frame.text;
        while (frame.p < text.size()) {
            const QChar c = text[frame.p];
            if (!frame.inside) {
                if (c == u':') {
                    frame.inside = true;
                    frame.statement = std::make_unique<ScriptCommand>(m_host, m_library);
                    frame.pieceStart = frame.p + 1;
                }
            } else if (frame.quoting) {
                if (c == u'"')
                    frame.quoting = false;
            } else if (c == u')' || c == u';') {
                // In ":a(b,c);" the pieces are a, b and c; the ")" already ends the statement, so
                // the ";" is passed over as text outside.
                frame.inside = false;
                frame.statement->addNext(text.mid(frame.pieceStart, frame.p - frame.pieceStart));
                // The statement starts with current at its closing character. The scan resumes one
                // past whatever current holds afterwards, so a statement that changes it makes the
                // scan jump.
                frame.state.current = frame.p;
                std::optional<QString> subScript = frame.statement->excecute(frame.state);
                if (subScript) {
                    // The main script counts as a frame too: with a limit of 3, the main script
                    // and three sub-scripts make 4 frames, and a fourth sub-script is refused.
                    if (int(m_frames.size()) > maxSubScriptDepth) {
                        m_host.insertOutput(QStringLiteral("\rSub-script \"%1\" not run: sub-scripts nest at most "
                                                           "%2 deep. Script stopped.\r")
                                                .arg(*frame.statement->commandText(),
                                                     QString::number(maxSubScriptDepth)));
                        finish(Status::tooDeep);
                        return true;
                    }
                    auto sub = std::make_unique<Frame>();
                    sub->text = std::move(*subScript);
                    // Variables, ifs and loops start afresh in the sub-script; defaultMode is the
                    // one setting copied from the caller.
                    sub->state.defaultMode = frame.state.defaultMode;
                    sub->state.args = std::array<std::optional<QString>, 3>{
                        frame.statement->targetText(), frame.statement->argumentText(),
                        frame.statement->modificationText()};
                    sub->state.subBools = &frame.state;
                    frame.awaitingSubScript = true;
                    m_frames.push_back(std::move(sub));
                    return true;
                }
                frame.p = frame.state.current + 1;
                frame.state.current = frame.p;
                return true;
            } else if (c == u'(' || c == u',') {
                frame.statement->addNext(text.mid(frame.pieceStart, frame.p - frame.pieceStart));
                frame.pieceStart = frame.p + 1;
            } else if (c == u'"') {
                frame.quoting = true;
            }
            ++frame.p;
            frame.state.current = frame.p;
        }
        // This text is done; a sub-script hands control back to the statement that started it.
        if (m_frames.size() == 1)
            return false;
        m_frames.pop_back();
    }
    return false;
}
