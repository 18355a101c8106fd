#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// How Diskwright runs each step's tool: a program path and an argument list (never a shell), an
// optional working folder, waited for with the event loop alive so the wait sheet repaints.
struct StepResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray error;           // the tool's error stream, for the reason it gives
    bool cancelled = false;     // stopped by cancel()

    bool succeeded() const { return started && exitCode == 0 && !cancelled; }
};

class StepRunner
{
public:
    virtual ~StepRunner() = default;
    virtual StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
    // A step the user may stop: progress hears each "progress: N%" line the tool prints on its
    // error stream, and cancel() (called while it runs) stops it.
    virtual StepResult runWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                                  const std::function<void(int percent)>& progress)
    {
        Q_UNUSED(progress);
        return run(program, arguments, workingFolder);
    }
    virtual void cancel() {}
};

// The percentages in "progress: N%" lines of a tool's error stream, in order.
QList<int> progressPercents(const QByteArray& chunk);
