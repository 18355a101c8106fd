/*
 * Keeps a flat dictionary of entries, read from the user's file or else the shipped one, and
 * presents it as an editable table whose numbers feed the keypad engine. Readers and writers reach
 * the dictionary through table(), which loads it on first use. Edits from the view, from set() and
 * from appendRow() meet in store(), which marks the table modified; remove() rebuilds the
 * dictionary and marks it itself. windowWillClose() writes only a modified table. An entry is
 * turned into a number only when it is shown or used, so a change of base never touches what is
 * stored.
 */
#include "Constants.h"

#include "CNumberFormat.h"
#include "CommandGatherer.h"
#include "DamagedFiles.h"
#include "LibraryPaths.h"
#include "NumberText.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Entries are normally the typed text; a hand-edited file may hold plist numbers instead.
QString entryText(const QVariant& entry)
{
    switch (entry.typeId()) {
    case QMetaType::Double: return CNumberFormat::roundTrip(entry.toDouble());
    case QMetaType::LongLong: return QString::number(entry.toLongLong());
    case QMetaType::Bool: return entry.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QString: return entry.toString();
    // Lists, dictionaries and other types have no single-line text, so their cell is left empty.
    default: return QString();
    }
}

// A user's table that cannot be read is set aside for the user; the shipped one is only logged.
std::optional<QVariantMap> readTable(const QString& path, bool userCopy)
{
    // A missing file is not an error: a table that was never saved has no user's copy, so nothing
    // is reported.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString error;
    const std::optional<QVariant> contents = PropertyList::read(path, &error);
    if (contents && contents->typeId() == QMetaType::QVariantMap)
        return contents->toMap();
    // A file that was read but holds, say, a list at the top has no read error to quote, so it
    // gets its own reason.
    const QString reason = contents ? QStringLiteral("it holds no dictionary") : error;
    if (userCopy)
        DamagedFiles::setAside(path, reason);
    else
        qWarning("Table file %s is not usable: %s", qPrintable(path), qPrintable(reason));
    return std::nullopt;
}

} // namespace

Constants::Constants(const QString& resourcesFolder, const QString& userFolder, QObject* parent, Reading reading)
    : Constants(QStringLiteral("Constants.plist"), resourcesFolder, userFolder, 2, parent, reading)
{
}

Constants::Constants(const QString& fileName, const QString& resourcesFolder, const QString& userFolder,
                     int entriesPerRow, QObject* parent, Reading reading)
    : QAbstractTableModel(parent)
    , m_path(QDir(userFolder).filePath(fileName))
    , m_shippedPath(QDir(resourcesFolder).filePath(fileName))
    , m_entriesPerRow(entriesPerRow)
{
    // load() calls no virtual method, so it gives the same result for a derived table, whose own
    // part is not constructed yet.
    if (reading == Reading::Now)
        load();
}

void Constants::load() const
{
    if (m_read)
        return;
    // Set before reading, so the files are tried once: when neither holds a table, later calls
    // return at once and the dictionary stays unset.
    m_read = true;
    // A user's copy that cannot be read does not hide the starter table; it is replaced at the next save.
    for (const QString& path : {m_path, m_shippedPath}) {
        m_dictionary = readTable(path, path == m_path);
        if (m_dictionary) {
            m_sourcePath = path;
            break;
        }
    }
}

QString Constants::bundleResourcesFolder()
{
    // The program lies in Contents/MacOS, so one step up and into Resources gives
    // Contents/Resources; cleanPath removes the "..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

QString Constants::userTablesFolder()
{
    return LibraryPaths::applicationSupport(QStringLiteral("Tallyo"));
}

QString Constants::key(int row, char suffix)
{
    return QString::number(row) + QLatin1Char(' ') + QLatin1Char(suffix);
}

int Constants::rows() const
{
    // The count follows from the dictionary's size, so it relies on every row having all its
    // entries. Division rounds down: 7 entries at 2 per row give 3 rows.
    return table() ? int(table()->size()) / m_entriesPerRow : 0;
}

QVariant Constants::entry(int row, char suffix) const
{
    return table() ? table()->value(key(row, suffix)) : QVariant();
}

double Constants::entryValue(const QVariant& entry)
{
    switch (entry.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return entry.toDouble();
    case QMetaType::QString:
        return CNumberFormat::leadingDouble(entry.toString());
    default:
        return 0.0;
    }
}

void Constants::store(int row, char suffix, const QVariant& value)
{
    if (!table())
        return;
    // Adds the entry or replaces the one under the same key. Views are not told here: callers
    // either reset the model or call rowChanged().
    table()->insert(key(row, suffix), value);
    m_modified = true;
}

void Constants::appendRow(const QStringList& entries)
{
    if (!table())
        return;
    beginResetModel();
    // Taken before anything is stored, since rows() grows with the dictionary. With two rows
    // present, the new entries go under "2 A" and "2 B".
    const int row = rows();
    for (int i = 0; i < entries.size(); ++i)
        store(row, char('A' + i), entries.at(i));
    endResetModel();
}

void Constants::add()
{
    appendRow({QStringLiteral("Name"), QStringLiteral("0")});
}

void Constants::remove(int row)
{
    if (!table() || row < 0 || row >= rows())
        return;
    beginResetModel();
    const int count = rows();
    QVariantMap rebuilt;
    // Rows must stay numbered without gaps, so the later ones move down by one. Removing row 1 of
    // three copies "0 A" unchanged and "2 A" to "1 A"; the removed row advances from but not to.
    for (int from = 0, to = 0; from < count; ++from) {
        if (from == row)
            continue;
        for (int i = 0; i < m_entriesPerRow; ++i) {
            const char suffix = char('A' + i);
            const auto found = table()->constFind(key(from, suffix));
            if (found != table()->constEnd())
                rebuilt.insert(key(to, suffix), *found);
        }
        ++to;
    }
    table() = rebuilt;
    m_modified = true;
    endResetModel();
}

void Constants::get(int row)
{
    if (row < 0 || row >= rows() || !m_engine)
        return;
    m_engine->setValue(rowValue(row));
}

bool Constants::windowWillClose(QString* error)
{
    // An unchanged table is not copied: the user keeps getting the starter table of newer versions.
    if (!table() || !m_modified)
        return true;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be created").arg(QFileInfo(m_path).absolutePath());
        return false;
    }
    if (!PropertyList::write(*table(), m_path, error))
        return false;
    // Reached only after a successful write; a failure above leaves the flag set, which is what
    // makes the next close try again.
    m_modified = false;
    m_sourcePath = m_path;
    return true;
}

void Constants::setMode(int mode)
{
    // The base affects the whole value column, so the model is reset; the stored entries do not
    // change.
    beginResetModel();
    m_numberMode = mode;
    endResetModel();
}

std::optional<double> Constants::constantNamed(const QString& name) const
{
    for (int row = 0, count = rows(); row < count; ++row) {
        const QVariant found = entry(row, 'A');
        // A name stored as a plist number never matches, even when its digits equal the text asked
        // for.
        if (found.typeId() == QMetaType::QString && found.toString() == name)
            return rowValue(row);
    }
    return std::nullopt;
}

double Constants::constant(const QString& name) const
{
    // A result of 0 may also be a stored value; constantNamed() tells the two cases apart.
    return constantNamed(name).value_or(0.0);
}

void Constants::set(long row, double value)
{
    // Checked while still a long, so the casts to int below cannot cut off a larger row number.
    if (row < 0 || row >= rows())
        return;
    store(int(row), valueSuffix(), CNumberFormat::roundTrip(value));
    rowChanged(int(row));
}

QStringList Constants::columnIdentifiers() const
{
    return {QStringLiteral("Name"), QStringLiteral("Value")};
}

char Constants::suffixForColumn(const QString& identifier) const
{
    return identifier == QLatin1String("Name") ? 'A' : 'B';
}

QVariant Constants::numberCell(double value) const
{
    // Only decimal is rounded first, for instance 123456789 to 123456792; the other bases receive
    // the full double.
    switch (m_numberMode) {
    // Shown rounded to single precision, as the old table's number cells did; uses of the value
    // always take the full stored text.
    case int(modeType::dec): return CNumberFormat::g(double(float(value)), 7);
    case int(modeType::hex): return hexString(value);
    case int(modeType::oct): return octString(value);
    case int(modeType::bin): return binString(value);
    default: return QString();
    }
}

void Constants::rowChanged(int row)
{
    // Covers the row's full width through the virtual column list, so a derived table with three
    // columns is refreshed too.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int Constants::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int Constants::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant Constants::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QString identifier = columnIdentifiers().value(index.column());
    // A derived table chooses its own columns here; a suffix of 0 means there is no entry to show.
    const char suffix = suffixForColumn(identifier);
    if (!suffix)
        return QVariant();
    const QVariant stored = entry(index.row(), suffix);
    // The editor starts from the stored text, so accepting an edit unchanged loses no digits.
    if (role == Qt::EditRole)
        return entryText(stored);
    return isValueColumn(identifier) ? numberCell(entryValue(stored)) : QVariant(entryText(stored));
}

bool Constants::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rows())
        return false;
    const char suffix = suffixForColumn(columnIdentifiers().value(index.column()));
    if (!suffix)
        return false;
    // Stored as typed: a value typed in another base is later read as decimal.
    store(index.row(), suffix, value);
    rowChanged(index.row());
    return true;
}

QVariant Constants::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnIdentifiers().value(section);
    // Row headers and other roles get Qt's default, which numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags Constants::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}
