#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Rows of a table as dictionaries, one per row, keyed by the column's identifier.
class DataSource
{
public:
    DataSource() = default;
    // The given array is only recorded, as the old initialiser did.
    explicit DataSource(const QVariantList* arrayPtr) : m_arrayPtr(arrayPtr) {}

    // Out-of-range rows are refused: an invalid value, and nothing stored.
    QVariant objectValue(const QString& column, int row) const;
    bool setObjectValue(const QVariant& value, const QString& column, int row);
    int numberOfRows() const { return int(m_array.size()); }
    // The live rows: callers change them in place and tell the table to reload.
    QVariantList& getDataPtr() { return m_array; }
    const QVariantList& rows() const { return m_array; }
    void clearTable() { m_array.clear(); }
    void putData(const QVariantList& rows) { m_array = rows; }

private:
    bool validRow(int row) const;

    QVariantList m_array;
    const QVariantList* m_arrayPtr = nullptr;
};
