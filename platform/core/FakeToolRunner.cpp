/*
 * Plays back scripted answers in place of running tools and records each call. start() takes the
 * first matching answer off the list and gives it to a run, which logs its call on construction
 * and then plays the answer in steps from the event loop. The runs and the runner share the call
 * list, so input written later still shows up in calls(). Tests therefore need a turning event
 * loop to see output and a normal end.
 */
#include "FakeToolRunner.h"

#include <QTimer>

namespace {

class FakeToolRun final : public ToolRun {
public:
    FakeToolRun(const ToolRequest& request, std::optional<FakeToolRunner::Answer> answer,
                std::shared_ptr<QList<FakeToolRunner::Call>> calls)
        : ToolRun(request), m_answer(std::move(answer)), m_calls(std::move(calls)), m_index(int(m_calls->size()))
    {
        // m_index was taken from the list's size before this append, so it is the position of the
        // new entry.
        m_calls->append({request, request.input, !request.keepInputOpen});
    }

    void begin()
    {
        // Both failures call finish() before start() returns, without waiting for the event loop.
        if (!m_answer) {
            finish(ToolResult::Outcome::FailedToStart, -1,
                   QStringLiteral("No scripted answer for “%1”.").arg(request().program));
            return;
        }
        if (m_answer->outcome == ToolResult::Outcome::FailedToStart) {
            finish(ToolResult::Outcome::FailedToStart, -1);
            return;
        }
        startClock();
        scheduleStep();
    }

    void write(const QByteArray& bytes) override
    {
        if (isRunning() && !call().inputClosed)
            call().input += bytes;
    }

    void closeInput() override
    {
        if (call().inputClosed)
            return;
        call().inputClosed = true;
        // Only a run parked in step() needs this push; otherwise the step already scheduled will
        // see the closed input. The run may finish inside this call.
        if (m_waiting)
            step();
    }

protected:
    void stop() override { finish(ToolResult::Outcome::Finished, -1); }

private:
    // Looked up by index each time, because a later call appended to the list can move its
    // entries.
    FakeToolRunner::Call& call() { return (*m_calls)[m_index]; }

    void scheduleStep() { QTimer::singleShot(0, this, [this] { step(); }); }

    // One chunk of output per turn of the event loop, then the error text, then the end.
    void step()
    {
        m_waiting = false;
        // The run may have been stopped between scheduling and this turn.
        if (!isRunning())
            return;
        if (m_nextChunk < m_answer->output.size()) {
            receiveOutput(m_answer->output.at(m_nextChunk++));
            scheduleStep();
            return;
        }
        // step() can come here again after waiting for the input to close, and the error text must
        // go out only once. With two chunks, turns one and two deliver them and turn three sends
        // the error and ends.
        if (!m_errorSent) {
            m_errorSent = true;
            receiveError(m_answer->error);
        }
        if (m_answer->hangs || (m_answer->waitsForInputEnd && !call().inputClosed)) {
            m_waiting = true;
            return;
        }
        finish(m_answer->outcome, m_answer->exitCode);
    }

    std::optional<FakeToolRunner::Answer> m_answer;
    std::shared_ptr<QList<FakeToolRunner::Call>> m_calls;
    int m_index;
    qsizetype m_nextChunk = 0;
    bool m_errorSent = false;
    bool m_waiting = false;
};

bool matches(const FakeToolRunner::Answer& answer, const ToolRequest& request)
{
    // Given arguments must be equal in number, order and text.
    return answer.program == request.program && (!answer.arguments || *answer.arguments == request.arguments);
}

} // namespace

FakeToolRunner::FakeToolRunner()
    : m_answers(std::make_shared<QList<Answer>>()), m_calls(std::make_shared<QList<Call>>())
{
}

FakeToolRunner::~FakeToolRunner() = default;

void FakeToolRunner::script(const QString& program, const QByteArray& output, int exitCode, const QByteArray& error)
{
    Answer answer;
    answer.program = program;
    // Empty output gives no chunk at all, so the run can end on its first step.
    if (!output.isEmpty())
        answer.output = {output};
    answer.exitCode = exitCode;
    answer.error = error;
    script(std::move(answer));
}

std::unique_ptr<ToolRun> FakeToolRunner::start(const ToolRequest& request)
{
    std::optional<Answer> answer;
    for (qsizetype i = 0; i < m_answers->size(); ++i) {
        if (matches(m_answers->at(i), request)) {
            // Taking it out makes repeated answers for one program play in script order. An answer
            // without arguments scripted before a more specific one is used first.
            answer = m_answers->takeAt(i);
            break;
        }
    }
    auto run = std::make_unique<FakeToolRun>(request, std::move(answer), m_calls);
    run->begin();
    return run;
}
