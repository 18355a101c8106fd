/*
 * Builds the panel around a number list: a table that has the list as its model, a grid of buttons
 * that act on the list, and a grid that calls the engine's statistics actions. The selected row
 * lives in the table and the selected column in m_selectedColumn, and choosing one gives up the
 * other. Recall and Delete look up the row at the moment of the click, while Sort uses the
 * remembered column. Print and Save read the list itself rather than the table widget, and take
 * their printer, save panel and alert from m_files.
 */
#include "ListPanel.h"

#include "CommandGatherer.h"
#include "DocumentPrinter.h"
#include "ListManager.h"
#include "RtfWriter.h"
#include "SavePanel.h"

#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>

ListPanel::ListPanel(ListManager* list, CommandGatherer* engine, QWidget* parent)
    : QWidget(parent), m_list(list), m_engine(engine), m_table(new QTableView(this))
{
    m_table->setObjectName(QStringLiteral("numberList"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setToolTip(tr("Click a column, then Sort"));
    // The model has to be set before the selection connection below, because setModel gives the
    // table a new selection model and a connection made earlier would miss its changes. The column
    // width also needs the model's columns to exist.
    m_table->setModel(m_list);
    m_table->setColumnWidth(ListManager::NumColumn, 44);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListPanel::selectColumn);
    // Rows and columns are selected one kind at a time, as the list has always behaved.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Only a change that selects something drops the column. One that merely deselects
                // arrives here empty, so the clearSelection in selectColumn does not disturb the
                // column.
                if (!selected.isEmpty())
                    m_selectedColumn = -1;
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_table, 1);

    // Files each button under the exact title passed in, so a lookup in m_buttons must use the
    // same string. The buttons refuse focus, so a click leaves the keyboard where it was.
    auto addButton = [this](QGridLayout* grid, const QString& title, int row, int column, auto receiver, auto action) {
        auto* button = new QPushButton(title, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(30);
        grid->addWidget(button, row, column);
        // With a null engine the statistics buttons are still made and shown, but stay
        // unconnected.
        if (receiver)
            connect(button, &QPushButton::clicked, receiver, action);
        m_buttons.insert(title, button);
    };

    auto* listButtons = new QGridLayout;
    listButtons->setSpacing(2);
    addButton(listButtons, tr("Add"), 0, 0, m_list, &ListManager::addFromTextBox);
    addButton(listButtons, tr("Recall"), 0, 1, this, &ListPanel::putInTextBox);
    addButton(listButtons, tr("Delete"), 0, 2, this, &ListPanel::deleteItem);
    addButton(listButtons, tr("Clear"), 0, 3, m_list, &ListManager::clear);
    addButton(listButtons, tr("Sort"), 1, 0, this, &ListPanel::sortSelectedColumn);
    addButton(listButtons, tr("Print\u2026"), 1, 1, this, &ListPanel::print);
    addButton(listButtons, tr("Save\u2026"), 1, 2, this, &ListPanel::save);
    m_buttons.value(tr("Add"))->setToolTip(tr("Add the displayed number to the list"));
    m_buttons.value(tr("Recall"))->setToolTip(tr("Put the selected number into the display"));
    m_buttons.value(tr("Sort"))->setToolTip(tr("Sort by the column whose header was clicked"));
    layout->addLayout(listButtons);

    // The keypad engine's statistics keys: they clear, ask the list and show the result.
    auto* statistics = new QGridLayout;
    statistics->setSpacing(2);
    static const struct {
        const char* title;
        void (CommandGatherer::*action)();
    } keys[] = {
        {"Mean", &CommandGatherer::listMean}, {"Median", &CommandGatherer::listMedian},
        {"Mode", &CommandGatherer::listMode}, {"Var", &CommandGatherer::listVar},
        {"Dev", &CommandGatherer::listDev},   {"Std", &CommandGatherer::listStd},
        {"N", &CommandGatherer::listN},       {"Prod", &CommandGatherer::listProd},
        {"Sum", &CommandGatherer::listSum},
    };
    // Fills the grid three to a row: Dev has index 4, so it lands in row 4 / 3 = 1, column 4 % 3 =
    // 1.
    for (int i = 0; i < int(std::size(keys)); ++i)
        addButton(statistics, QString::fromLatin1(keys[i].title), i / 3, i % 3, engine, keys[i].action);
    layout->addLayout(statistics);
}

ListPanel::~ListPanel() = default;

void ListPanel::setSavePanel(SavePanel* panel)
{
    m_files.setSavePanel(panel);
}

void ListPanel::setPrinter(DocumentPrinter* printer)
{
    m_files.setPrinter(printer);
}

void ListPanel::setAlert(Alert alert)
{
    m_files.setAlert(std::move(alert));
}

int ListPanel::selectedRow() const
{
    if (!m_table->selectionModel())
        return -1;
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    // Clearing a selection can leave the current index in place, so it counts only while it is
    // also selected; otherwise the first selected cell gives the row.
    const int row = current.isValid() && selected.contains(current) ? current.row() : selected.first().row();
    // Checked against the list's own count: with 3 numbers, rows 0 to 2 pass and 3 becomes -1.
    return row < m_list->count() ? row : -1;
}

void ListPanel::selectColumn(int column)
{
    m_table->clearSelection();
    m_selectedColumn = column == ListManager::NumColumn || column == ListManager::ValColumn ? column : -1;
}

void ListPanel::putInTextBox()
{
    m_list->putInTextBox(selectedRow());
}

// As with Recall, no selection means that -1 goes to the list; nothing is checked here.
void ListPanel::deleteItem()
{
    m_list->deleteItem(selectedRow());
}

void ListPanel::sortSelectedColumn()
{
    sortByColumn(m_selectedColumn);
}

// The list decides whether it can sort by the column. If it returns false, the header keeps the
// indicator it had, so the arrow never marks a sort that did not happen.
void ListPanel::sortByColumn(int column)
{
    if (!m_list->sortByColumn(column))
        return;
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

void ListPanel::print()
{
    // The table as the view shows it, through the same print path as the tape.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    const int count = m_list->count();
    // One row more than the list, for the header: 3 numbers make 4 rows, with record 0 in table
    // row 1. An empty list still gives the header row.
    QTextTable* table = cursor.insertTable(count + 1, 2, format);
    for (int column = 0; column < 2; ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            m_list->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int row = 0; row < count; ++row) {
        const OrderedNumber& number = m_list->records()[std::size_t(row)];
        table->cellAt(row + 1, ListManager::NumColumn).firstCursorPosition().insertText(QString::number(number.refNumber()));
        table->cellAt(row + 1, ListManager::ValColumn).firstCursorPosition().insertText(number.string());
    }
    m_files.printer()->print(document, window());
}

void ListPanel::save()
{
    // The text is taken before the panel opens, so the file holds the list as it was at the click.
    const QString text = m_list->listText();
    QWidget* parent = window();
    const std::optional<QString> path = m_files.savePanel()->runModal(parent, QString());
    if (!path)
        return;
    QString reason;
    // The reason is appended after arg has run, so a "%1" inside it would stay as it is.
    if (!RtfWriter::writePlainText(text, *path, &reason))
        m_files.alert(parent, tr("Error"),
                tr("The list could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path))
                    + QLatin1Char(' ') + reason);
}
