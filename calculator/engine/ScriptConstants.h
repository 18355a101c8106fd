#pragma once

#include <QString>

// The constants table as scripts read it.
class ScriptConstants {
public:
    virtual ~ScriptConstants() = default;
    // The value of the row whose name is exactly this text; 0 when no row has it.
    virtual double constant(const QString& name) const = 0;
};
