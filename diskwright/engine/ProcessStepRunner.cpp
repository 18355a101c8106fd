/*
 * Runs a step's tool through the shared ToolRunner and turns its outcome into a StepResult. The
 * plain run waits for the result; the watched one also reads the tool's error stream as it
 * arrives, passes percentages to the caller and can be stopped by cancel() during the wait.
 */
#include "ProcessStepRunner.h"

#include "ToolRunner.h"

#include <QRegularExpression>

QList<int> progressPercents(const QByteArray& chunk)
{
    // The pattern takes a whole line, so a percentage inside other text is ignored. Three digits
    // may exceed 100, so "progress: 250%" is reported as 100.
    static const QRegularExpression line(QStringLiteral("^progress: (\\d{1,3})%$"), QRegularExpression::MultilineOption);
    QList<int> percents;
    for (QRegularExpressionMatchIterator it = line.globalMatch(QString::fromLatin1(chunk)); it.hasNext();)
        percents.append(std::min(100, it.next().captured(1).toInt()));
    return percents;
}

StepResult ProcessStepRunner::run(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    ToolRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = workingFolder;
    const ToolResult tool = ToolRunner::shared().run(request);

    StepResult result;
    result.started = tool.outcome != ToolResult::Outcome::FailedToStart;
    // A tool that did not finish has no exit code of its own, so -1 keeps succeeded() false.
    result.exitCode = tool.outcome == ToolResult::Outcome::Finished ? tool.exitCode : -1;
    result.output = tool.output;
    result.error = tool.error;
    return result;
}

StepResult ProcessStepRunner::runWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                                         const std::function<void(int percent)>& progress)
{
    ToolRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = workingFolder;
    const std::unique_ptr<ToolRun> run = ToolRunner::shared().start(request);
    // Lines may arrive split across chunks: only whole lines are read.
    QByteArray pending;
    QObject::connect(run.get(), &ToolRun::errorReceived, run.get(), [&](const QByteArray& chunk) {
        pending += chunk;
        // If "progress: 4" arrives first and "2%\n" next, the first call waits and the second
        // reports 42. Text after the last newline stays in pending.
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        for (int percent : progressPercents(pending.left(end + 1)))
            if (progress)
                progress(percent);
        pending.remove(0, end + 1);
    });
    // Set just for the wait, in which the event loop can deliver a cancel(). Clearing it
    // afterwards keeps cancel() from reaching a run that is destroyed on return.
    m_watched = run.get();
    const ToolResult tool = run->waitForFinished();
    m_watched = nullptr;

    StepResult result;
    result.started = tool.outcome != ToolResult::Outcome::FailedToStart;
    result.exitCode = tool.outcome == ToolResult::Outcome::Finished ? tool.exitCode : -1;
    result.output = tool.output;
    result.error = tool.error;
    result.cancelled = tool.outcome == ToolResult::Outcome::Cancelled;
    return result;
}

void ProcessStepRunner::cancel()
{
    if (m_watched)
        m_watched->cancel();
}
