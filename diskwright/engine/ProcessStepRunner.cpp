#include "ProcessStepRunner.h"

#include "ToolRunner.h"

StepResult ProcessStepRunner::run(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    ToolRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = workingFolder;
    const ToolResult tool = ToolRunner::shared().run(request);

    StepResult result;
    result.started = tool.outcome != ToolResult::Outcome::FailedToStart;
    result.exitCode = tool.outcome == ToolResult::Outcome::Finished ? tool.exitCode : -1;
    result.output = tool.output;
    return result;
}
