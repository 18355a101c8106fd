/*
 * Runs a scanned script statement by statement, in slices that a caller can repeat or stop
 * between. step() hands its budget to runStatements(), which runs plain statements in a tight loop
 * and leaves sub-scripts, returns and the end of the run to runNextStatement(). Both pass a
 * statement to execute(), which settles if, else and endif and skips dead branches before
 * runWord() does the work. A stack of frames holds one program and state per open text, and the
 * main script's frame stays at the bottom so state() can read it after the run.
 */
#include "ScriptRun.h"

#include "BitOperations.h"
#include "CNumberFormat.h"
#include "NumberText.h"
#include "ScriptHost.h"
#include "ScriptText.h"
#include "ScriptWords.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kRadiansToDegrees = 57.29577951308231;

// The comparison codes of if and condition loops: -1 less, -2 more, -3 not, -4 equal.
bool compares(double left, int code, double right)
{
    // An unlisted code makes the comparison false, so a missing code operand, which reads 0, never
    // holds.
    switch (code) {
    case -1: return left < right;
    case -2: return left > right;
    case -3: return left != right;
    case -4: return left == right;
    default: return false;
    }
}

} // namespace

// One open text and its position. Frames are held by pointer because a sub-script's state keeps
// the address of its caller's state, which must not move when the stack grows.
struct ScriptRun::Frame {
    // Shared with the cache in m_programs and with other frames running the same text, so what a
    // statement remembers about the library holds for all of them.
    std::shared_ptr<Program> program;
    ScriptState state;
    // The statement to run next. It is set from state.current + 1 after each statement, which lets
    // a loop jump back by changing current alone.
    qsizetype next = 0;
    // The statement that started the sub-script above this frame; the run goes on after it.
    bool awaitingSubScript = false;
};

ScriptRun::ScriptRun(ScriptHost& host, const QString& text)
    : m_host(host)
{
    auto frame = std::make_unique<Frame>();
    frame->program = std::make_shared<Program>(ScriptCommand::scan(text));
    m_frames.push_back(std::move(frame));
}

ScriptRun::~ScriptRun() = default;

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
    // Working in slices gives step() the chance to refresh the library listing during a long run.
    while (step(4096) == Status::running) {
    }
    return m_status;
}

ScriptRun::Status ScriptRun::step(int statements)
{
    if (m_status != Status::running)
        return m_status;
    // While this is set, stop() only leaves a request. Finishing at once from a host call would
    // drop the frame whose statement is still running.
    m_inStep = true;
    // The library's listing is checked once a slice, not once a statement.
    m_library.refreshIfStale();
    for (int done = 0; done < statements && m_status == Status::running;) {
        if (m_stopRequested) {
            finish(Status::stopped);
            break;
        }
        // runStatements() counts at least 1 even when it ends the run, so this loop always
        // advances.
        done += runStatements(statements - done);
    }
    m_inStep = false;
    // Catches a stop requested by the last statement of the slice, after which the loop above does
    // not test again.
    if (m_status == Status::running && m_stopRequested)
        finish(Status::stopped);
    return m_status;
}

void ScriptRun::stop()
{
    if (m_status != Status::running)
        return;
    m_stopRequested = true;
    if (!m_inStep)
        finish(Status::stopped);
}

void ScriptRun::finish(Status status)
{
    // The status is set before the host is called, so a stop() made from within those calls
    // returns at once and does not finish the run twice.
    m_status = status;
    if (status == Status::stopped)
        m_host.insertOutput(QStringLiteral("\rScript stopped.\r"));
    // Sub-scripts go with the run; the main script's state stays readable.
    if (m_frames.size() > 1)
        m_frames.resize(1);
    m_host.newEntry();
}

std::shared_ptr<ScriptRun::Program> ScriptRun::program(const QString& text)
{
    // A text not seen before gets an empty entry here, filled below. The key is the text and not
    // the word, so a file edited during the run is scanned afresh, while a repeated call reuses
    // its program.
    std::shared_ptr<Program>& scanned = m_programs[text];
    if (!scanned)
        scanned = std::make_shared<Program>(ScriptCommand::scan(text));
    return scanned;
}

int ScriptRun::runStatements(int budget)
{
    // The statements of one text in a row, as long as none of them may start a sub-script; the
    // general path below looks up the library, moves between frames and ends the run.
    Frame& frame = *m_frames.back();
    if (!frame.awaitingSubScript) {
        const Program& program = *frame.program;
        const qsizetype size = qsizetype(program.size());
        const int generation = m_library.generation();
        ScriptState& state = frame.state;
        int done = 0;
        while (done < budget && frame.next < size) {
            const ScriptCommand& statement = program[std::size_t(frame.next)];
            // A statement not yet checked against the current listing, or one that names a file,
            // goes to the general path. A fresh statement carries generation -1, so its first run
            // goes there and later passes of a loop run here.
            if (statement.libraryGeneration != generation || statement.namesFile)
                break;
            state.current = frame.next;
            execute(statement, state);
            frame.next = state.current + 1;
            ++done;
            if (m_stopRequested)
                break;
        }
        // Returning here leaves the statement that broke the loop for the next call, after step()
        // has checked the budget and the stop request again.
        if (done > 0)
            return done;
    }
    // False means the main script has no statements left. Starting a sub-script or stopping for
    // depth returns true.
    if (!runNextStatement())
        finish(Status::finished);
    return 1;
}

// Runs one statement or opens one sub-script, first closing sub-scripts that have reached their
// end. Returns false only when no text has anything left to run.
bool ScriptRun::runNextStatement()
{
    while (!m_frames.empty()) {
        Frame& frame = *m_frames.back();
        if (frame.awaitingSubScript) {
            // The caller's state may have changed through arg[N]; its position has not.
            frame.awaitingSubScript = false;
            frame.next = frame.state.current + 1;
        }
        if (frame.next < qsizetype(frame.program->size())) {
            ScriptCommand& statement = (*frame.program)[std::size_t(frame.next)];
            frame.state.current = frame.next;
            // A file in the script library replaces any word, also inside a branch being skipped.
            if (statement.libraryGeneration != m_library.generation()) {
                statement.namesFile = m_library.names(statement.word());
                statement.libraryGeneration = m_library.generation();
            }
            if (statement.namesFile) {
                // The listing can be older than the folder, so the file may be gone or unreadable
                // by now; the word then runs as a built-in one below.
                if (std::optional<QString> text = m_library.subScriptText(statement.word())) {
                    // The stack includes the main script. With a limit of 2, the main script and
                    // two sub-scripts make 3 frames, and 3 > 2 refuses a third sub-script.
                    if (int(m_frames.size()) > maxSubScriptDepth) {
                        m_host.insertOutput(QStringLiteral("\rSub-script \"%1\" not run: sub-scripts nest at most "
                                                           "%2 deep. Script stopped.\r")
                                                .arg(statement.word(), QString::number(maxSubScriptDepth)));
                        // This drops every frame but the first, so frame and statement must not be
                        // used afterwards. Returning true keeps runStatements() from replacing
                        // this status with finished.
                        finish(Status::tooDeep);
                        return true;
                    }
                    auto sub = std::make_unique<Frame>();
                    sub->program = program(*text);
                    // The sub-script starts with its own variables, ifs and loops. It inherits the
                    // display mode, but a change it makes is not copied back.
                    sub->state.defaultMode = frame.state.defaultMode;
                    // Points into the caller's program, which stays alive because the caller's
                    // frame remains on the stack below this one.
                    sub->state.args = &statement.operands();
                    sub->state.subBools = &frame.state;
                    frame.awaitingSubScript = true;
                    m_frames.push_back(std::move(sub));
                    return true;
                }
            }
            execute(statement, frame.state);
            frame.next = frame.state.current + 1;
            return true;
        }
        // This text is done; a sub-script hands control back to the statement that started it.
        if (m_frames.size() == 1)
            return false;
        // The loop goes round with the caller on top, where awaitingSubScript moves it past the
        // calling statement.
        m_frames.pop_back();
    }
    return false;
}

// Else and endif are handled before the skip test, since they must be seen inside a skipped branch
// to end it. Only the innermost if needs testing, because an if inside a skipped branch is counted
// in extra and never pushed.
void ScriptRun::execute(const ScriptCommand& statement, ScriptState& state)
{
    using namespace ScriptWords;
    const int code = statement.wordCode();
    if (code == Else) {
        if (state.extra == 0 && !state.ifs.empty()) {
            state.ifs.back().inIf = false;
            state.ifs.back().inElse = true;
        }
        return;
    }
    if (code == EndIf) {
        if (state.extra > 0)
            --state.extra;
        else if (!state.ifs.empty())
            state.ifs.pop_back();
        return;
    }
    if (!state.ifs.empty()) {
        const ScriptState::If& open = state.ifs.back();
        // Skips the else of an if that held and the first branch of one that did not. For a false
        // condition, passedIf is false and inIf true, so statements are skipped until else clears
        // inIf.
        if ((open.passedIf && open.inElse) || (!open.passedIf && open.inIf)) {
            // The else and endif of an if inside the skipped branch belong to it, not to ours.
            if (code == If)
                ++state.extra;
            return;
        }
    }
    // Tested after the skip, so an unknown word in a skipped branch prints nothing.
    if (code == Unknown) {
        m_host.insertOutput(QStringLiteral("Unrecognized command."));
        return;
    }
    runWord(statement, state);
}

void ScriptRun::display(const ScriptCommand& statement, const ScriptState& state)
{
    int mode = state.defaultMode;
    // A given mode wins over the text form: the target is then read as a number. Without one, a
    // text target is written as it stands and the default mode is not used.
    if (statement.argument().present) {
        mode = ScriptText::truncated(ScriptOperands::read(statement.argument(), state, m_host));
    } else if (statement.target().text) {
        m_host.insertOutput(*statement.target().text);
        return;
    }
    const double value = ScriptOperands::read(statement.target(), state, m_host);
    switch (mode) {
    case -5: m_host.insertOutput(CNumberFormat::g(value)); break;
    case -6: m_host.insertOutput(hexString(value)); break;
    case -7: m_host.insertOutput(octString(value)); break;
    case -8: m_host.insertOutput(binString(value)); break;
    default: m_host.insertOutput(QStringLiteral("Invalid mode!")); break;
    }
}

// Carries out a word that execute() has let through. A, M and target read their operand afresh at
// each call, and T stores the result in the first operand, so an operand can be both source and
// destination.
void ScriptRun::runWord(const ScriptCommand& statement, ScriptState& state)
{
    using namespace ScriptWords;
    using ScriptOperands::read;
    ScriptHost& host = m_host;
    const auto A = [&] { return read(statement.argument(), state, host); };
    const auto M = [&] { return read(statement.modification(), state, host); };
    const auto target = [&] { return read(statement.target(), state, host); };
    const auto T = [&](double value) { ScriptOperands::write(statement.target(), value, state, host); };
    // The trigonometric words read the angle unit when they run.
    const auto angle = [&] { return host.deg() ? A() * kDegreesToRadians : A(); };
    const auto inverse = [&](double radians) { return host.deg() ? radians * kRadiansToDegrees : radians; };

    switch (statement.wordCode()) {
    case Set: T(A()); break;
    case Display: display(statement, state); break;
    case LoopWord: {
        ScriptState::Loop loop;
        loop.start = state.current;
        loop.target = statement.target();
        // A third operand makes this a condition loop: the second is the comparison code and the
        // third the value. Both are read once here, while the target is kept as an operand so that
        // endloop can read its current value.
        if (statement.modification().present) {
            loop.loop = -1;
            loop.value = M();
            loop.cond = A();
        } else {
            loop.loop = ScriptText::truncated(target());
        }
        state.loops.push_back(std::move(loop));
        break;
    }
    case EndLoop: {
        if (state.loops.empty())
            break;
        ScriptState::Loop& loop = state.loops.back();
        bool again = false;
        // The count drops at the end of each pass. A count of 3 becomes 2 and 1, which repeat,
        // then 0, which ends the loop after three passes.
        if (loop.loop > 0) {
            loop.loop -= 1;
            again = loop.loop > 0;
        } else if (loop.loop == -1) {
            // The loop's own target is tested again, with arg[N] resolved.
            const double value = read(loop.target, state, host);
            again = compares(value, ScriptText::truncated(loop.cond), ScriptText::truncated(loop.value));
        }
        if (again)
            state.current = loop.start;
        else
            state.loops.pop_back();
        break;
    }
    case If: {
        ScriptState::If open;
        open.passedIf = compares(target(), ScriptText::truncated(A()), M());
        state.ifs.push_back(open);
        state.extra = 0;
        break;
    }
    case Mode: state.defaultMode = ScriptText::truncated(target()); break;
    case Increment: T(target() + 1); break;
    // Writes the first operand into the second, the opposite direction to Set.
    case Copy: ScriptOperands::write(statement.argument(), target(), state, host); break;
    case Random: T(double(std::rand()) / 2147483647.0); break;
    case Round: T(std::round(A())); break;
    case Add: T(A() + M()); break;
    case Subtract: T(A() - M()); break;
    case Mult: T(A() * M()); break;
    case Divide: T(A() / M()); break;
    // The third operand is the base: 8 with base 2 gives ln 8 / ln 2 = 3. Without it the base is
    // 10.
    case Log: T(statement.modification().present ? std::log(A()) / std::log(M()) : std::log10(A())); break;
    case Cm: {
        const double a = A();
        T(combination(a, M()));
        break;
    }
    case Ee: {
        const double a = A();
        // Scales by a power of ten: 3 and 4 give 3 * 10^4 = 30000.
        T(a * std::pow(10.0, M()));
        break;
    }
    case Pr: {
        const double a = A();
        T(permutation(a, M()));
        break;
    }
    case Pwr: {
        const double a = A();
        T(std::pow(a, M()));
        break;
    }
    case Root: {
        const double a = A();
        T(std::pow(a, 1.0 / M()));
        break;
    }
    case Abs: T(std::fabs(A())); break;
    case Factorial: T(fac(A())); break;
    case Ln: T(std::log(A())); break;
    case Square: {
        const double a = A();
        T(a * a);
        break;
    }
    case Sqrt: T(std::sqrt(A())); break;
    case Band: {
        const double a = A();
        T(bandOp(a, M()));
        break;
    }
    case Bor: {
        const double a = A();
        T(borOp(a, M()));
        break;
    }
    case Bxor: {
        const double a = A();
        T(bxorOp(a, M()));
        break;
    }
    case Bnot: {
        const double a = A();
        T(bnotOp(a, M()));
        break;
    }
    case Bleft: T(bleftOp(A())); break;
    case Bright: T(brightOp(A())); break;
    case Sin: T(sinOp(angle())); break;
    case Cos: T(cosOp(angle())); break;
    case Tan: T(tanOp(angle())); break;
    case Csc: T(1.0 / sinOp(angle())); break;
    case Sec: T(1.0 / cosOp(angle())); break;
    case Cot: T(1.0 / tanOp(angle())); break;
    case Asin: T(inverse(asinOp(A()))); break;
    case Acos: T(inverse(acosOp(A()))); break;
    case Atan: T(inverse(atanOp(A()))); break;
    // The inverse reciprocal words use the inverse of 1/x: in degrees, 2 gives asin(0.5), which is
    // 30.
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
    case Deviation: T(host.listStatistic(ScriptStatistic::deviation)); break;
    case Mean: T(host.listStatistic(ScriptStatistic::mean)); break;
    case Median: T(host.listStatistic(ScriptStatistic::median)); break;
    // Works on the list itself and leaves the operands alone, unlike the statistics around it.
    case Normalize: host.normalizeList(); break;
    case Length: T(host.listStatistic(ScriptStatistic::length)); break;
    case Product: T(host.listStatistic(ScriptStatistic::product)); break;
    case Sum: T(host.listStatistic(ScriptStatistic::sum)); break;
    case Variance: T(host.listStatistic(ScriptStatistic::variance)); break;
    default: break;
    }
}
