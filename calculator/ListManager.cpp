// The number list as a table model, and the list window's actions.
#include "ListManager.h"

#include "CommandGatherer.h"
#include "ControlState.h"
#include "DocumentPrinter.h"
#include "RadioMatrix.h"
#include "RtfWriter.h"
#include "SavePanel.h"
#include "TapeManager.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <numeric>

ListManager::ListManager(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Room for the first 256 records without reallocation; sortByColumn keeps the same minimum.
    m_records.reserve(256);
}

ListManager::~ListManager()
{
    // QObject would drop these connections too, but only after this class's members are gone.
    // Cutting them here keeps a late signal from the view from running a lambda on destroyed
    // members.
    for (const QMetaObject::Connection& c : m_viewConnections)
        disconnect(c);
}

void ListManager::setOutlets(const ListManagerOutlets& outlets)
{
    // Compared before o is overwritten. Only a change of view reconnects, so replacing another
    // outlet leaves the selected column as it was.
    const bool newView = outlets.list != o.list;
    o = outlets;
    if (newView)
        connectView();
}

// Ties the model to the view in o.list, after cutting all ties to the previous one. With a null
// view it stops there, with no connections and no selected column.
void ListManager::connectView()
{
    for (const QMetaObject::Connection& c : m_viewConnections)
        disconnect(c);
    m_viewConnections.clear();
    m_selectedColumn = -1;
    QTableView* view = o.list;
    if (!view)
        return;
    // This must come before the selection model is connected below, because setModel gives the
    // view a new selection model and the old one would no longer report anything.
    if (view->model() != this)
        view->setModel(this);
    // A view that dies first clears o.list, so the null tests in the other methods hold and no
    // dangling pointer is used.
    m_viewConnections.push_back(connect(view, &QObject::destroyed, this, [this] {
        o.list = nullptr;
        m_viewConnections.clear();
    }));
    m_viewConnections.push_back(
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListManager::selectColumn));
    // Rows and columns are selected one kind at a time, as the list has always behaved.
    m_viewConnections.push_back(connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                        [this](const QItemSelection& selected) {
                                            if (!selected.isEmpty())
                                                m_selectedColumn = -1;
                                        }));
}

void ListManager::setSavePanel(SavePanel* panel)
{
    m_files.setSavePanel(panel);
}

void ListManager::setPrinter(DocumentPrinter* printer)
{
    m_files.setPrinter(printer);
}

void ListManager::setAlert(Alert alert)
{
    m_files.setAlert(std::move(alert));
}

modeType ListManager::getMode() const
{
    // Without a mode control the tag defaults to 1, the one that the keypad's matrix gives to Dec.
    return modeForTag(o.numMode ? o.numMode->selectedTag() : 1);
}

bool ListManager::sciOn() const
{
    return ControlState::state(o.sci) == 1;
}

// Number base and scientific style are read at this moment and passed to the record. Later changes
// of the controls reach existing records through updateMode, which builds them anew.
OrderedNumber ListManager::makeItem(double value, int reference) const
{
    return OrderedNumber(value, reference, getMode(), sciOn());
}

void ListManager::tape(const QString& text)
{
    if (o.tape)
        o.tape->addText(text);
}

void ListManager::reloadAll()
{
    // An empty list has no first or last row, so there would be no valid indexes to announce.
    if (!m_records.empty())
        emit dataChanged(index(0, NumColumn), index(count() - 1, ValColumn));
}

// A position outside the list reads as 0.0. Positions count from 0, while the reference numbers
// shown to the user count from 1.
double ListManager::item(qint64 index) const
{
    if (index < 0 || index >= qint64(m_records.size()))
        return 0.0;
    return m_records[std::size_t(index)].numberValue();
}

// Replaces an item or extends the list up to the given position, filling the gap with zeros. With
// 2 items, set(4, 7.5) adds rows 2 to 4: zeros with references 3 and 4, then 7.5 with reference 5.
// Negative positions are ignored.
void ListManager::set(qint64 index, double value)
{
    if (index < 0)
        return;
    const qint64 size = qint64(m_records.size());
    if (index < size) {
        m_records[std::size_t(index)] = makeItem(value, int(index + 1));
        emit dataChanged(this->index(int(index), NumColumn), this->index(int(index), ValColumn));
        return;
    }
    // Checked before any row is added, so a huge position cannot make the filling loop run. The
    // message counts from 1, and the unsigned cast keeps that + 1 from overflowing.
    if (index >= kMaxItems) {
        tape(QStringLiteral("\rList position %1 refused: the list holds at most %2 items.\r")
                 .arg(quint64(index) + 1)
                 .arg(kMaxItems));
        return;
    }
    beginInsertRows(QModelIndex(), int(size), int(index));
    for (qint64 position = size; position < index; ++position)
        m_records.push_back(makeItem(0.0, int(position + 1)));
    m_records.push_back(makeItem(value, int(index + 1)));
    endInsertRows();
}

// Gives one row even when several cells are selected, or -1 when there is none or the view shows
// another model. The current cell wins if it is part of the selection; otherwise the first index
// reported is taken.
int ListManager::selectedRow() const
{
    if (!o.list || !o.list->selectionModel() || o.list->model() != this)
        return -1;
    const QModelIndexList selected = o.list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const QModelIndex current = o.list->selectionModel()->currentIndex();
    const int row = current.isValid() && selected.contains(current) ? current.row() : selected.first().row();
    return row < count() ? row : -1;
}

void ListManager::selectColumn(int column)
{
    // Clearing first is harmless to the column choice: the signal it sends carries no newly
    // selected cells, and the lambda in connectView passes over those.
    if (o.list)
        o.list->clearSelection();
    m_selectedColumn = column == NumColumn || column == ValColumn ? column : -1;
}

namespace {

// Ascending by value; NaN, which compares with nothing, goes last so the order stays strict.
bool valueBefore(const OrderedNumber& a, const OrderedNumber& b)
{
    const bool aNaN = std::isnan(a.numberValue());
    const bool bNaN = std::isnan(b.numberValue());
    // With exactly one NaN the number comes first: (1, NaN) is true and (NaN, 1) is false. Two
    // NaNs give false both ways and so count as equal, as stable_sort requires.
    if (aNaN || bNaN)
        return !aNaN && bNaN;
    return a.compareNumbers(b) < 0;
}

bool referenceBefore(const OrderedNumber& a, const OrderedNumber& b)
{
    return a.compareItemRefs(b) < 0;
}

} // namespace

// Sorts in ascending order and moves each record together with its reference number. A column of
// -1, meaning that none is selected, returns without sorting.
void ListManager::sortByColumn(int column)
{
    if (column != NumColumn && column != ValColumn)
        return;
    if (o.list) {
        o.list->horizontalHeader()->setSortIndicatorShown(true);
        o.list->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    }

    // Announced before any record moves, because selection models answer this signal by storing
    // persistent indexes. Those are what persistentIndexList returns further down.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(m_records.size());
    std::iota(order.begin(), order.end(), 0);
    const auto before = column == NumColumn ? referenceBefore : valueBefore;
    // Sorts row numbers and leaves the records in place for now. Being stable, it keeps equal
    // values in their present order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return before(m_records[std::size_t(a)], m_records[std::size_t(b)]); });
    std::vector<OrderedNumber> sorted;
    sorted.reserve(std::max<std::size_t>(m_records.size(), 256));
    // The inverse of order, from old row to new. Values 30, 10, 20 give order 1, 2, 0 and newRow
    // 2, 0, 1, so a selection on 30 moves from row 0 to row 2.
    std::vector<int> newRow(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(m_records[std::size_t(order[i])]);
        newRow[std::size_t(order[i])] = int(i);
    }
    m_records.swap(sorted);
    // The selection stays on the item it was on.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(this->index(newRow[std::size_t(index.row())], index.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ListManager::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children; Qt expects 0 rows for
    // them.
    return parent.isValid() ? 0 : count();
}

int ListManager::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Display and edit roles return the same text. setData depends on this when it compares the
// committed text with the old one.
QVariant ListManager::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const OrderedNumber& number = m_records[std::size_t(index.row())];
    if (index.column() == NumColumn)
        return number.refNumber();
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
    if (index.isValid() && index.column() == ValColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ListManager::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= count() || index.column() != ValColumn)
        return false;
    const int row = index.row();
    // A reference into m_records, valid only until the record is replaced below, so the new number
    // has to be worked out first.
    const OrderedNumber& old = m_records[std::size_t(row)];
    double number;
    if (value.typeId() == QMetaType::QString) {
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

// Rebuilds the records in the current base and style from their stored values, not from their
// text, so no digits are lost. References are numbered anew by position: 1, 3 becomes 1, 2.
void ListManager::updateMode()
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_records[i] = makeItem(m_records[i].numberValue(), int(i + 1));
    reloadAll();
}

// Converts the display's text and appends it. The text is copied at the start, so the tape line
// shows what was converted, whatever newEntry does to the display.
void ListManager::addFromTextBox()
{
    const QString shown = o.textBox ? o.textBox->text() : QString();
    const double value = numberConvert(shown, getMode(), sciOn());
    const int size = count();
    beginInsertRows(QModelIndex(), size, size);
    m_records.push_back(makeItem(value, size + 1));
    endInsertRows();
    if (o.commandGatherer)
        o.commandGatherer->newEntry();
    tape(QStringLiteral("\r"));
    tape(shown);
    tape(QStringLiteral(" Added to list.\r"));
}

void ListManager::putInTextBox()
{
    const int row = selectedRow();
    if (m_records.empty() || row < 0 || !o.commandGatherer)
        return;
    // Passes on the stored value and not the shown text, so the keypad gets full precision.
    o.commandGatherer->setValue(m_records[std::size_t(row)].numberValue());
}

void ListManager::deleteItem()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The remaining records keep their references: deleting the second of 1, 2, 3 leaves 1, 3.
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

void ListManager::sortSelectedColumn()
{
    sortByColumn(m_selectedColumn);
}

// One line per record, number and value parted by a tab, with a carriage return between records
// and none after the last: two items give "1\t5\r2\t7".
QString ListManager::listText() const
{
    QString text;
    text.reserve(32768);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (i)
            text += QLatin1Char('\r');
        text += QString::number(m_records[i].refNumber());
        text += QLatin1Char('\t');
        text += m_records[i].string();
    }
    return text;
}

void ListManager::print()
{
    // The table as the view shows it, through the same print path as the tape.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    // One row more than the list has, as row 0 holds the headings; list row n therefore goes to
    // table row n + 1. The header row count set above repeats the headings on each printed page.
    QTextTable* table = cursor.insertTable(count() + 1, 2, format);
    for (int column = 0; column < 2; ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int row = 0; row < count(); ++row) {
        const OrderedNumber& number = m_records[std::size_t(row)];
        table->cellAt(row + 1, NumColumn).firstCursorPosition().insertText(QString::number(number.refNumber()));
        table->cellAt(row + 1, ValColumn).firstCursorPosition().insertText(number.string());
    }
    m_files.printer()->print(document, o.list ? o.list->window() : nullptr);
}

void ListManager::save()
{
    // Taken before the panel opens, so changes made to the list meanwhile do not enter the file. A
    // panel closed without a path ends the save with no message.
    const QString text = listText();
    QWidget* window = o.list ? o.list->window() : nullptr;
    const std::optional<QString> path = m_files.savePanel()->runModal(window, QString());
    if (!path)
        return;
    QString reason;
    if (!RtfWriter::writePlainText(text, *path, &reason))
        m_files.alert(window, tr("Error"),
                tr("The list could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path))
                    + QLatin1Char(' ') + reason);
}
