// The number list as a table model, and the list window's actions.
#include "ListManager.h"

#include "CommandGatherer.h"
#include "TapeManager.h"

#include <algorithm>
#include <cmath>
#include <numeric>

ListManager::ListManager(QObject* parent)
    : QAbstractTableModel(parent)
{
    m_records.reserve(256);
}

ListManager::~ListManager() = default;

OrderedNumber ListManager::makeItem(double value, int reference) const
{
    // The item takes the base and notation in force now, so it must be made again when either
    // changes, as updateMode() does.
    return OrderedNumber(value, reference, getMode(), sciOn());
}

void ListManager::tape(const QString& text)
{
    if (m_tape)
        m_tape->addText(text);
}

void ListManager::reloadAll()
{
    // An empty list has no last row to name, so no signal is sent for it.
    if (!m_records.empty())
        emit dataChanged(index(0, NumColumn), index(count() - 1, ValColumn));
}

double ListManager::item(qint64 index) const
{
    if (index < 0 || index >= qint64(m_records.size()))
        return 0.0;
    return m_records[std::size_t(index)].numberValue();
}

void ListManager::set(qint64 index, double value)
{
    if (index < 0)
        return;
    const qint64 size = qint64(m_records.size());
    // Replacing an existing item comes before the size limit, which applies only to growth.
    if (index < size) {
        m_records[std::size_t(index)] = makeItem(value, int(index + 1));
        emit dataChanged(this->index(int(index), NumColumn), this->index(int(index), ValColumn));
        return;
    }
    // The message counts positions from 1; adding that 1 as unsigned keeps the largest qint64 from
    // overflowing.
    if (index >= kMaxItems) {
        tape(QStringLiteral("\rList position %1 refused: the list holds at most %2 items.\r")
                 .arg(quint64(index) + 1)
                 .arg(kMaxItems));
        return;
    }
    // Qt wants the first and last new row, both included. Setting index 5 in a list of 3 announces
    // rows 3 to 5, puts zeros in rows 3 and 4 and the value in row 5.
    beginInsertRows(QModelIndex(), int(size), int(index));
    for (qint64 position = size; position < index; ++position)
        m_records.push_back(makeItem(0.0, int(position + 1)));
    m_records.push_back(makeItem(value, int(index + 1)));
    endInsertRows();
}

namespace {

// A sort key beside its row, so the sort reads one contiguous array and never the items.
struct SortKey {
    double key;
    int row;
};

// Ascending by key, NaN last, equal keys in their old order: the order a stable sort gives.
bool keyBefore(const SortKey& a, const SortKey& b)
{
    // A NaN compares false with everything, which would break the consistent order std::sort
    // needs, so it is handled before the keys are compared. Keys 2, NaN, 1, 2 in rows 0 to 3 come
    // out as rows 2, 0, 3, 1.
    const bool aNaN = std::isnan(a.key);
    const bool bNaN = std::isnan(b.key);
    if (aNaN || bNaN) {
        if (aNaN != bNaN)
            return bNaN;
    } else if (a.key != b.key) {
        return a.key < b.key;
    }
    return a.row < b.row;
}

} // namespace

bool ListManager::sortByColumn(int column)
{
    if (column != NumColumn && column != ValColumn)
        return false;

    // Views must hear of the change before any row moves, so that they can save the persistent
    // indexes that are remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<SortKey> order(m_records.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const OrderedNumber& item = m_records[i];
        order[i] = {column == NumColumn ? double(item.refNumber()) : item.numberValue(), int(i)};
    }
    std::sort(order.begin(), order.end(), keyBefore);
    std::vector<OrderedNumber> sorted;
    // The swap below makes this the list's storage, so it keeps at least the room the constructor
    // reserved.
    sorted.reserve(std::max<std::size_t>(m_records.size(), 256));
    // The inverse of order: order gives the old row for each new one, newRow the new row for each
    // old one. Values 30, 10, 20 give order 1, 2, 0 and newRow 2, 0, 1.
    std::vector<int> newRow(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(m_records[std::size_t(order[i].row)]);
        newRow[std::size_t(order[i].row)] = int(i);
    }
    m_records.swap(sorted);
    // The selection stays on the item it was on.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(this->index(newRow[std::size_t(index.row())], index.column()));
    // Must be done before layoutChanged, after which views use their persistent indexes again.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

int ListManager::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int ListManager::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ListManager::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const OrderedNumber& number = m_records[std::size_t(index.row())];
    if (index.column() == NumColumn)
        return number.refNumber();
    // Display and edit roles get the same text, which lets setData() recognise an unchanged edit.
    return number.string();
}

QVariant ListManager::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == NumColumn)
            return QStringLiteral("Num");
        if (section == ValColumn)
            return QStringLiteral("Val");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListManager::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the value column can be edited, matching what setData() accepts; reference numbers are
    // set by the list.
    if (index.isValid() && index.column() == ValColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ListManager::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= count() || index.column() != ValColumn)
        return false;
    const int row = index.row();
    // A reference into the list, so its text and value must be used before the row is overwritten
    // below.
    const OrderedNumber& old = m_records[std::size_t(row)];
    double number;
    if (value.typeId() == QMetaType::QString) {
        // Typed text is read in the list's current base and notation, unlike a value that arrives
        // as a number, which is taken as it is.
        const QString text = value.toString();
        // Committing the shown text unchanged keeps the digits the text does not show.
        number = text == old.string() ? old.numberValue() : numberConvert(text, getMode(), sciOn());
    } else {
        number = value.toDouble();
    }
    m_records[std::size_t(row)] = makeItem(number, row + 1);
    emit dataChanged(this->index(row, NumColumn), this->index(row, ValColumn));
    return true;
}

void ListManager::updateMode(modeType mode, bool scientific)
{
    // Both settings must be stored before the loop, because makeItem() reads them. Each item is
    // remade from its number and not from its shown text, which may hold fewer digits.
    m_mode = mode;
    m_sci = scientific;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_records[i] = makeItem(m_records[i].numberValue(), int(i + 1));
    reloadAll();
}

void ListManager::addFromTextBox()
{
    // Copied before newEntry() is called on the engine, because the text is still needed for the
    // tape afterwards.
    const QString shown = m_engine ? m_engine->displayText() : QString();
    const double value = numberConvert(shown, getMode(), sciOn());
    const int size = count();
    beginInsertRows(QModelIndex(), size, size);
    m_records.push_back(makeItem(value, size + 1));
    endInsertRows();
    if (m_engine)
        m_engine->newEntry();
    tape(QStringLiteral("\r"));
    tape(shown);
    tape(QStringLiteral(" Added to list.\r"));
}

void ListManager::putInTextBox(int row)
{
    // The check also covers -1 and a missing engine.
    if (row < 0 || row >= count() || !m_engine)
        return;
    // Passes the item's number and not its text, so digits the list does not show reach the
    // keypad.
    m_engine->setValue(m_records[std::size_t(row)].numberValue());
}

void ListManager::deleteItem(int row)
{
    if (row < 0 || row >= count())
        return;
    // The row is checked before this call, since a begin without its matching end would leave the
    // views out of step.
    beginRemoveRows(QModelIndex(), row, row);
    m_records.erase(m_records.begin() + row);
    endRemoveRows();
}

void ListManager::clear()
{
    beginResetModel();
    m_records.clear();
    endResetModel();
    tape(QStringLiteral("\rList cleared.\r"));
}

QString ListManager::listText() const
{
    QString text;
    text.reserve(32768);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // The separator goes before each item but the first, so the text has no trailing "\r" and
        // an empty list gives empty text.
        if (i)
            text += QLatin1Char('\r');
        text += QString::number(m_records[i].refNumber());
        text += QLatin1Char('\t');
        text += m_records[i].string();
    }
    return text;
}
