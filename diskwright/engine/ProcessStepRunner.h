#pragma once

#include "StepRunner.h"

// Runs a step's tool through the shared tool runner (no shell), waiting with the event loop alive.
class ProcessStepRunner : public StepRunner
{
public:
    StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
};
