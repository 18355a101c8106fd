#pragma once

#include <QString>
#include <optional>

// How scripts read a named constant.
class ConstantsLookup {
public:
    virtual ~ConstantsLookup() = default;
    // The value of the first row with exactly this name (case-sensitive); nothing when no row has it.
    virtual std::optional<double> constantNamed(const QString& name) const = 0;
};
