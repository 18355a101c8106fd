#pragma once

#include "ConstantsTarget.h"
#include "ScriptConstants.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class CommandGatherer;

// The table of named constants. The starter table ships as "Constants.plist" among the
// application's resources; once the user has edited it, the user's copy of that file in
// "~/Library/Application Support/Tallyo" is read instead, and only that copy is ever written.
// The file is one flat dictionary: row r's entries lie under "r A", "r B", ... (rows from 0,
// no gaps); here A is the name and B the value as decimal text. The table is its own model:
// column "Name" shows A, any other column the value in the current number mode.
class Constants : public QAbstractTableModel, public ConstantsTarget, public ScriptConstants {
    Q_OBJECT
public:
    // When the file is read: as the table is made, or at its first use (or load()), so that a
    // program can show its first window before it reads tables that window does not show.
    enum class Reading { Now, OnFirstUse };

    // Reads <userFolder>/Constants.plist when it holds a table, else <resourcesFolder>/Constants.plist.
    explicit Constants(const QString& resourcesFolder = bundleResourcesFolder(),
                       const QString& userFolder = userTablesFolder(), QObject* parent = nullptr,
                       Reading reading = Reading::Now);

    // Contents/Resources of the bundle the running program belongs to.
    static QString bundleResourcesFolder();
    // "~/Library/Application Support/Tallyo", where the user's copies of the tables live.
    static QString userTablesFolder();

    void setCommandGatherer(CommandGatherer* engine) { m_engine = engine; }
    CommandGatherer* commandGatherer() const { return m_engine; }

    // Reads the table now, if it has not been read yet.
    void load() const;

    // The user's copy, where the table is written.
    QString filePath() const { return m_path; }
    // The file the table was read from (the user's copy or the shipped one); empty when neither held a table.
    QString sourcePath() const { return load(), m_sourcePath; }
    // False when neither file held a dictionary: then nothing is added or written.
    bool hasTable() const { return table().has_value(); }
    // Changed since it was read or last written.
    bool isModified() const { return m_modified; }
    QVariantMap dictionary() const { return table().value_or(QVariantMap()); }
    int numberMode() const { return m_numberMode; }
    int rows() const;
    // The entry of a row under a suffix letter ('A', 'B', 'C'), as stored.
    QVariant entry(int row, char suffix) const;

    // Window actions; a row of -1 means no selection.
    virtual void add();
    void remove(int row);
    virtual void get(int row);
    // Writes a changed table to the user's copy, atomically. False (with the reason) only when
    // a write was tried and failed; the table then stays changed, so the next close tries again.
    bool windowWillClose(QString* error = nullptr);

    void setMode(int mode) override;
    // The value of the first row with exactly this name (case-sensitive); nothing when no row has it.
    std::optional<double> constantNamed(const QString& name) const;
    // As constantNamed, 0 for a name no row has.
    double constant(const QString& name) const override;
    // Stores a value as a row's value entry.
    void set(long row, double value);

    // The column identifiers, in display order.
    virtual QStringList columnIdentifiers() const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // An entry read as a number: its leading decimal number, 0 when it has none.
    static double entryValue(const QVariant& entry);

protected:
    Constants(const QString& fileName, const QString& resourcesFolder, const QString& userFolder, int entriesPerRow,
              QObject* parent, Reading reading);

    // The entry a column shows and edits; 0 when edits of the column are ignored.
    virtual char suffixForColumn(const QString& identifier) const;
    // The suffix of the entry that holds the row's number.
    virtual char valueSuffix() const { return 'B'; }
    // Whether a column shows a number (in the current base) rather than the entry as stored.
    bool isValueColumn(const QString& identifier) const { return suffixForColumn(identifier) == valueSuffix(); }
    // A value as the table shows it in the current number mode.
    QVariant numberCell(double value) const;
    void appendRow(const QStringList& entries);
    void store(int row, char suffix, const QVariant& value);
    double rowValue(int row) const { return entryValue(entry(row, valueSuffix())); }

private:
    static QString key(int row, char suffix);
    // The table, read first if it has not been.
    std::optional<QVariantMap>& table() const { return load(), m_dictionary; }
    void rowChanged(int row);

    QString m_path;
    QString m_shippedPath;
    mutable QString m_sourcePath;
    int m_entriesPerRow;
    CommandGatherer* m_engine = nullptr;
    mutable bool m_read = false;
    mutable std::optional<QVariantMap> m_dictionary;
    int m_numberMode = 0;
    bool m_modified = false;
};
