/*
 * Starts child programs through QProcess and turns each way a run can end into one ToolResult.
 * ToolRunner::shared() gives the runner, whose start() builds a ProcessToolRun and calls begin();
 * output then collects in the result through receiveOutput() and receiveError(). Every ending goes
 * through finish(), which counts once. cancel() and the time limit go through stopBecause(), which
 * notes the reason before stop(), so that finish() can put it in place of what the process
 * reported.
 */
#include "ToolRunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace {

// The one slot behind shared() and install(), built at first use. While it is empty, the next
// shared() fills it with a ProcessToolRunner.
std::unique_ptr<ToolRunner>& installed()
{
    static std::unique_ptr<ToolRunner> runner;
    return runner;
}

QString programName(const ToolRequest& request)
{
    return QFileInfo(request.program).fileName();
}

QString defaultMessage(ToolResult::Outcome outcome, const ToolRequest& request)
{
    const QString name = programName(request);
    switch (outcome) {
    case ToolResult::Outcome::Finished: return {};
    case ToolResult::Outcome::FailedToStart: return QStringLiteral("“%1” could not be started.").arg(name);
    case ToolResult::Outcome::Crashed: return QStringLiteral("“%1” stopped unexpectedly.").arg(name);
    case ToolResult::Outcome::TimedOut:
        // A limit of 2500 ms reads as 2.5 seconds.
        return QStringLiteral("“%1” took longer than %2 seconds and was stopped.")
            .arg(name, QString::number(request.timeLimitMs / 1000.0, 'g', 3));
    case ToolResult::Outcome::Cancelled: return QStringLiteral("“%1” was cancelled.").arg(name);
    }
    return {};
}

// In the child between fork and exec: every descriptor above the standard three is closed by the
// exec, whoever opened it and however it was opened. Async-signal-safe calls only.
void closeInheritedDescriptors()
{
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    // Marked close-on-exec rather than closed at once, so descriptors that QProcess itself needs
    // in the child keep working until the exec.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // Without the system call each descriptor is marked in turn. The cap keeps an unknown or huge
    // limit from costing millions of calls at every start.
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit < 0 || limit > 65536)
        limit = 65536;
    for (int fd = 3; fd < limit; ++fd) {
        // A negative answer means that the number is not an open descriptor.
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

class ProcessToolRun final : public ToolRun {
public:
    explicit ProcessToolRun(const ToolRequest& request) : ToolRun(request), m_process(new QProcess(this))
    {
        connect(m_process, &QProcess::readyReadStandardOutput, this,
                [this] { receiveOutput(m_process->readAllStandardOutput()); });
        connect(m_process, &QProcess::readyReadStandardError, this,
                [this] { receiveError(m_process->readAllStandardError()); });
        connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            // Bytes may still wait in QProcess when the process ends; they are taken first so that
            // the result holds them.
            drain();
            finish(status == QProcess::CrashExit ? ToolResult::Outcome::Crashed : ToolResult::Outcome::Finished,
                   exitCode);
        });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // Only a failed start is handled here, because QProcess sends no finished signal after
            // it. A crash raises both signals and is dealt with in the finished handler.
            if (error == QProcess::FailedToStart)
                finish(ToolResult::Outcome::FailedToStart, -1,
                       QStringLiteral("“%1” could not be started: %2").arg(programName(this->request()),
                                                                          m_process->errorString()));
        });
    }

    ~ProcessToolRun() override
    {
        // Disconnected first, because kill and wait would otherwise deliver signals to a run that
        // is being destroyed. The wait gives the killed process up to two seconds to end before
        // QProcess itself is deleted.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }

    // Checks the request, then starts the process. Each failed check ends the run through
    // finish(), whose signal is queued, so the caller can still connect after start() returns.
    void begin()
    {
        const ToolRequest& req = request();
        QString program = req.program;
        if (program.isEmpty()) {
            finish(ToolResult::Outcome::FailedToStart, -1, QStringLiteral("No program was given."));
            return;
        }
        if (!program.contains(QLatin1Char('/'))) {
            program = QStandardPaths::findExecutable(program);
            if (program.isEmpty()) {
                finish(ToolResult::Outcome::FailedToStart, -1,
                       QStringLiteral("The program “%1” was not found.").arg(req.program));
                return;
            }
        }
        // Checked here so that the message can name the folder.
        if (!req.workingFolder.isEmpty() && !QFileInfo(req.workingFolder).isDir()) {
            finish(ToolResult::Outcome::FailedToStart, -1,
                   QStringLiteral("The folder “%1” does not exist.").arg(req.workingFolder));
            return;
        }
        m_process->setProgram(program);
        m_process->setArguments(req.arguments);
        m_process->setWorkingDirectory(req.workingFolder);
        if (!req.environment.isEmpty()) {
            // setProcessEnvironment() replaces the whole environment, so the request's entries are
            // laid over a copy of ours. With no entries the child simply inherits ours.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (auto it = req.environment.cbegin(); it != req.environment.cend(); ++it)
                environment.insert(it.key(), it.value());
            m_process->setProcessEnvironment(environment);
        }
        m_process->setChildProcessModifier(closeInheritedDescriptors);
        m_process->start(QIODevice::ReadWrite);
        // Written once the tool runs; closing afterwards lets it see the end of its input.
        if (!req.input.isEmpty())
            m_process->write(req.input);
        if (!req.keepInputOpen)
            m_process->closeWriteChannel();
        startClock();
    }

    void write(const QByteArray& bytes) override
    {
        // begin() closes the channel without setting m_inputClosed when input is not kept open,
        // hence the separate test of keepInputOpen. Bytes that come too late are dropped silently.
        if (isRunning() && request().keepInputOpen && !m_inputClosed)
            m_process->write(bytes);
    }

    void closeInput() override
    {
        if (!m_inputClosed) {
            m_inputClosed = true;
            m_process->closeWriteChannel();
        }
    }

protected:
    // Only asks the process to end; the result comes later through QProcess's finished signal.
    void stop() override
    {
        if (m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        // A tool that ignores the polite request is killed a little later.
        QPointer<QProcess> process = m_process;
        // The timer belongs to this run and is dropped with it; the destructor then does the
        // killing.
        QTimer::singleShot(2000, this, [process] {
            if (process && process->state() != QProcess::NotRunning)
                process->kill();
        });
    }

private:
    void drain()
    {
        const QByteArray out = m_process->readAllStandardOutput();
        if (!out.isEmpty())
            receiveOutput(out);
        const QByteArray err = m_process->readAllStandardError();
        if (!err.isEmpty())
            receiveError(err);
    }

    QProcess* m_process;
    bool m_inputClosed = false;
};

} // namespace

ToolRun::ToolRun(const ToolRequest& request) : m_request(request) {}

ToolRun::~ToolRun() = default;

void ToolRun::startClock()
{
    // A limit of 0 is a real limit and expires as soon as the event loop runs; only negative
    // values mean none.
    if (m_request.timeLimitMs < 0 || m_done)
        return;
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] { stopBecause(ToolResult::Outcome::TimedOut); });
    m_limit->start(m_request.timeLimitMs);
}

void ToolRun::receiveOutput(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    m_result.output += chunk;
    emit outputReceived(chunk);
}

void ToolRun::receiveError(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    m_result.error += chunk;
    emit errorReceived(chunk);
}

// Settles the result; the first call wins. When a stop was asked for, its reason replaces the
// outcome: a tool terminated at its time limit may arrive here as Crashed, yet is recorded as
// TimedOut with exit code -1 and the default message. FailedToStart is kept in any case, since
// such a tool never ran.
void ToolRun::finish(ToolResult::Outcome outcome, int exitCode, const QString& message)
{
    if (m_done)
        return;
    // From here isRunning() is false, although the finished signal goes out only on a later pass
    // of the event loop.
    m_done = true;
    if (m_limit)
        m_limit->stop();
    // Finished in m_stoppedBecause stands for "nobody asked it to stop".
    const bool stopped = m_stoppedBecause != ToolResult::Outcome::Finished && outcome != ToolResult::Outcome::FailedToStart;
    m_result.outcome = stopped ? m_stoppedBecause : outcome;
    m_result.exitCode = stopped || outcome == ToolResult::Outcome::FailedToStart ? -1 : exitCode;
    m_result.message = stopped || message.isEmpty() ? defaultMessage(m_result.outcome, m_request) : message;
    // Queued, so that a caller connecting right after the start still hears it.
    QMetaObject::invokeMethod(this, [this] { emit finished(m_result); }, Qt::QueuedConnection);
}

void ToolRun::cancel()
{
    stopBecause(ToolResult::Outcome::Cancelled);
}

void ToolRun::stopBecause(ToolResult::Outcome why)
{
    // The first reason stays: a cancel after the time limit has struck changes nothing.
    if (m_done || m_stoppedBecause != ToolResult::Outcome::Finished)
        return;
    m_stoppedBecause = why;
    stop();
}

const ToolResult& ToolRun::waitForFinished()
{
    // A run that is already done returns at once, perhaps before its finished signal is delivered.
    // The returned reference lives only as long as the run.
    if (!m_done) {
        QEventLoop loop;
        connect(this, &ToolRun::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_result;
}

ToolRunner::~ToolRunner() = default;

ToolRunner& ToolRunner::shared()
{
    std::unique_ptr<ToolRunner>& runner = installed();
    if (!runner)
        runner = std::make_unique<ProcessToolRunner>();
    return *runner;
}

void ToolRunner::install(std::unique_ptr<ToolRunner> runner)
{
    // The previous runner is destroyed here, so a reference kept from shared() must not be used
    // afterwards.
    installed() = std::move(runner);
}

ToolResult ToolRunner::run(const ToolRequest& request)
{
    std::unique_ptr<ToolRun> tool = start(request);
    // The result is copied out before the run that holds it is destroyed.
    return tool->waitForFinished();
}

std::unique_ptr<ToolRun> ProcessToolRunner::start(const ToolRequest& request)
{
    auto run = std::make_unique<ProcessToolRun>(request);
    // The run is returned even when begin() failed; the failure is in its result.
    run->begin();
    return run;
}
