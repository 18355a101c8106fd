/*
 * Reads and writes single table cells held as dictionaries, passing each access through one bounds
 * check that logs and refuses bad rows.
 */
#include "DataSource.h"

#include <QDebug>

bool DataSource::validRow(int row) const
{
    if (row >= 0 && row < m_array.size())
        return true;
    qWarning("Invalid parameter not satisfying: rowIndex>=0&&rowIndex<[array count]");
    return false;
}

QVariant DataSource::objectValue(const QString& column, int row) const
{
    if (!validRow(row))
        return QVariant();
    return m_array.at(row).toMap().value(column);
}

bool DataSource::setObjectValue(const QVariant& value, const QString& column, int row)
{
    if (!validRow(row))
        return false;
    // toMap() returns a copy, so the changed map must be put back into the row.
    QVariantMap map = m_array.at(row).toMap();
    map.insert(column, value);
    m_array[row] = map;
    return true;
}
