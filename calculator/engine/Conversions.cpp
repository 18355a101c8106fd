/*
 * Gives the shared table code three entries per row, with its own file name, columns and Get
 * action, while loading, editing and saving stay in the base class.
 */
#include "Conversions.h"

#include "CommandGatherer.h"

Conversions::Conversions(const QString& resourcesFolder, const QString& userFolder, QObject* parent, Reading reading)
    : Constants(QStringLiteral("Conversions.plist"), resourcesFolder, userFolder, 3, parent, reading)
{
}

void Conversions::add()
{
    appendRow({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("0")});
}

void Conversions::get(int row)
{
    if (row < 0 || row >= rows() || !commandGatherer())
        return;
    commandGatherer()->multiplyBy(rowValue(row));
}

QStringList Conversions::columnIdentifiers() const
{
    return {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Value")};
}

char Conversions::suffixForColumn(const QString& identifier) const
{
    if (identifier == QLatin1String("From"))
        return 'A';
    if (identifier == QLatin1String("To"))
        return 'B';
    if (identifier == QLatin1String("Value"))
        return 'C';
    // With 0, data() returns an empty value and setData() refuses the edit.
    return 0;
}
