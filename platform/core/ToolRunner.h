#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

// One run of a child program: the program's path and its arguments, never a command line for a
// shell.
struct ToolRequest {
    QString program;        // a path, or a bare name looked up in PATH
    QStringList arguments;
    QString workingFolder;  // empty: ours
    QByteArray input;       // written to the tool's standard input at start
    bool keepInputOpen = false; // true: standard input stays open for later answers (write, closeInput)
    int timeLimitMs = -1;   // -1: no limit
    QMap<QString, QString> environment; // set on top of ours (LC_ALL=C for output that is parsed)
};

struct ToolResult {
    enum class Outcome { Finished, FailedToStart, Crashed, TimedOut, Cancelled };

    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
    QString message; // why it did not finish, for the user; empty when it finished

    // Finished by itself with exit status 0.
    bool succeeded() const { return outcome == Outcome::Finished && exitCode == 0; }
};

// A tool started by a ToolRunner. Its output and error are readable while it runs; `finished` comes
// once, also when it could not start. Destroying a run that has not finished stops the tool.
class ToolRun : public QObject {
    Q_OBJECT
public:
    ~ToolRun() override;

    const ToolRequest& request() const { return m_request; }
    bool isRunning() const { return !m_done; }
    // Everything received so far.
    QByteArray output() const { return m_result.output; }
    QByteArray error() const { return m_result.error; }
    // The result; meaningful once finished.
    const ToolResult& result() const { return m_result; }

    // An answer on standard input while the tool runs (the request kept it open).
    virtual void write(const QByteArray& bytes) = 0;
    virtual void closeInput() = 0;
    // Stops the tool; it finishes as cancelled.
    void cancel();

    // Waits for the end with the event loop running, so windows repaint and timers fire meanwhile.
    const ToolResult& waitForFinished();

signals:
    void outputReceived(const QByteArray& chunk);
    void errorReceived(const QByteArray& chunk);
    void finished(const ToolResult& result);

protected:
    explicit ToolRun(const ToolRequest& request);
    // Starts the time limit; subclasses call it once the tool runs.
    void startClock();
    void receiveOutput(const QByteArray& chunk);
    void receiveError(const QByteArray& chunk);
    // The tool ended by itself (crashed: killed by a signal) or could not start.
    void finish(ToolResult::Outcome outcome, int exitCode, const QString& message = {});
    // Ends the tool as soon as possible; `finish` follows.
    virtual void stop() = 0;

private:
    void stopBecause(ToolResult::Outcome why);

    ToolRequest m_request;
    ToolResult m_result;
    bool m_done = false;
    ToolResult::Outcome m_stoppedBecause = ToolResult::Outcome::Finished;
    QTimer* m_limit = nullptr;
};

// Starts child programs for every product. The process-wide runner is the real one unless a test
// installed another (FakeToolRunner).
class ToolRunner {
public:
    virtual ~ToolRunner();

    static ToolRunner& shared();
    // Installs a runner for everyone; nullptr puts the real one back.
    static void install(std::unique_ptr<ToolRunner> runner);

    // Starts a tool; the caller owns the run and hears of its end through `finished`.
    virtual std::unique_ptr<ToolRun> start(const ToolRequest& request) = 0;
    // Runs a tool to its end with the event loop alive.
    ToolResult run(const ToolRequest& request);
};

// Runs real processes (QProcess). The child receives fresh pipes for its standard streams and no
// other descriptor of ours: whatever we hold open, another tool's half-read pipe included, is
// closed in it before the program starts.
class ProcessToolRunner final : public ToolRunner {
public:
    std::unique_ptr<ToolRun> start(const ToolRequest& request) override;
};
