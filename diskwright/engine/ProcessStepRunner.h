#pragma once

#include "StepRunner.h"

class ToolRun;

// Runs a step's tool through the shared tool runner (no shell), waiting with the event loop alive.
class ProcessStepRunner : public StepRunner
{
public:
    StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    StepResult runWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          const std::function<void(int percent)>& progress) override;
    void cancel() override;

private:
    ToolRun* m_watched = nullptr;
};
