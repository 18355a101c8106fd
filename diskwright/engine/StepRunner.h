#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How Diskwright runs each step's tool: a program path and an argument list (never a shell), an
// optional working folder, waited for with the event loop alive so the wait sheet repaints.
struct StepResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;

    bool succeeded() const { return started && exitCode == 0; }
};

class StepRunner
{
public:
    virtual ~StepRunner() = default;
    virtual StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
};
