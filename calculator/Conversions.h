#pragma once

#include "Constants.h"

// The table of unit conversions, kept in "Conversions.plist" among the application's resources:
// rows of from-unit (A), to-unit (B) and factor as decimal text (C). Get multiplies the
// keypad's value by the selected factor.
class Conversions : public Constants {
    Q_OBJECT
public:
    // Reads <resourcesFolder>/Conversions.plist.
    explicit Conversions(const QString& resourcesFolder = bundleResourcesFolder(), QObject* parent = nullptr);

    void add() override;
    void get(int row) override;
    QStringList columnIdentifiers() const override;

protected:
    char suffixForColumn(const QString& identifier) const override;
    char valueSuffix() const override { return 'C'; }
};
