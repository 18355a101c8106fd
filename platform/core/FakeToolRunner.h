#pragma once

#include "ToolRunner.h"

#include <QList>

#include <optional>

// Stands in for the real runner in tests: records every call with what was written to the tool,
// and answers from a script: the first scripted answer whose program (and arguments, when given)
// match, used once. A call nothing answers fails to start.
class FakeToolRunner final : public ToolRunner {
public:
    struct Answer {
        QString program;
        std::optional<QStringList> arguments; // none: any arguments
        QList<QByteArray> output;             // delivered one chunk per event-loop turn
        QByteArray error;
        int exitCode = 0;
        ToolResult::Outcome outcome = ToolResult::Outcome::Finished; // FailedToStart and Crashed too
        bool waitsForInputEnd = false; // finishes only once standard input is closed
        bool hangs = false;            // never finishes by itself (time limit and cancel tests)
    };
    struct Call {
        ToolRequest request;
        QByteArray input; // everything written, the start's input and later answers
        bool inputClosed = false;
    };

    FakeToolRunner();
    ~FakeToolRunner() override;

    void script(Answer answer) { m_answers->append(std::move(answer)); }
    // The common case: a program that prints something and exits with a status.
    void script(const QString& program, const QByteArray& output, int exitCode = 0, const QByteArray& error = {});

    QList<Call> calls() const { return *m_calls; }
    int unusedAnswers() const { return int(m_answers->size()); }

    std::unique_ptr<ToolRun> start(const ToolRequest& request) override;

private:
    std::shared_ptr<QList<Answer>> m_answers;
    std::shared_ptr<QList<Call>> m_calls;
};

// Installs a FakeToolRunner for the life of the object.
class ToolRunnerFake {
public:
    ToolRunnerFake()
    {
        auto fake = std::make_unique<FakeToolRunner>();
        runner = fake.get();
        ToolRunner::install(std::move(fake));
    }
    ~ToolRunnerFake() { ToolRunner::install(nullptr); }
    ToolRunnerFake(const ToolRunnerFake&) = delete;
    ToolRunnerFake& operator=(const ToolRunnerFake&) = delete;

    FakeToolRunner* runner;
};
