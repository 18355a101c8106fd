#pragma once

#include "Constants.h"

// The table of unit conversions, stored as the constants table is but in "Conversions.plist":
// rows of from-unit (A), to-unit (B) and factor as decimal text (C). Get multiplies the
// keypad's value by the selected factor.
class Conversions : public Constants {
    Q_OBJECT
public:
    // Reads <userFolder>/Conversions.plist when it holds a table, else <resourcesFolder>/Conversions.plist.
    explicit Conversions(const QString& resourcesFolder = bundleResourcesFolder(),
                         const QString& userFolder = userTablesFolder(), QObject* parent = nullptr,
                         Reading reading = Reading::Now);

    void add() override;
    void get(int row) override;
    QStringList columnIdentifiers() const override;

protected:
    char suffixForColumn(const QString& identifier) const override;
    char valueSuffix() const override { return 'C'; }
};
