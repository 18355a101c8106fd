/*
 * Presents an AgreementEditor's state in a window with two sheets, and sends what the user does
 * back to that editor. The constructor builds the widgets, connects the editor's signals and then
 * draws once. After that, each changed signal runs show_(), which redraws the widgets from the
 * editor and ends by putting the sheets up or down. Input goes the other way, from a widget's
 * signal straight to an editor method, so no agreement is kept here. The m_showing flag separates
 * the two directions: while it is set, changes made by the redraw are not reported as the user's.
 */
#include "AgreementEditorWindow.h"

#include "DiskwrightController.h"
#include "Sheet.h"
#include "SoundService.h"
#include "WindowPlaces.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString t(const QString& english)
{
    return DiskwrightController::text(english);
}

// Fills a table from rows of dictionaries, a column per key.
void fill(QTableWidget* table, const QVariantList& rows, const QStringList& keys)
{
    // Rebuilding would otherwise emit the table's signals row by row. The blocker lasts to the end
    // of the function, so the selection the caller sets afterwards does emit, and m_showing has to
    // cover that one.
    const QSignalBlocker block(table);
    // Rows beyond the new count are dropped here. In the rows that remain, setItem() replaces the
    // old items, and the table owns and deletes them.
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        // A key that is missing from the entry gives an empty cell, not an error. The order of
        // keys has to match the order of the headers given to makeTable().
        const QVariantMap entry = rows[row].toMap();
        for (int column = 0; column < keys.size(); ++column) {
            // One line of a long text is enough for the list.
            const QString value = entry.value(keys[column]).toString().section(QLatin1Char('\n'), 0, 0);
            auto* item = new QTableWidgetItem(value);
            // Without the editable flag a double click cannot change a cell, so the list cannot
            // drift from what the editor holds.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            table->setItem(row, column, item);
        }
    }
}

// Makes an empty table with one column per header; fill() adds the rows later. A click on any cell
// selects its whole row and just one row at a time, which is what lets the callers describe the
// selection by a single row number.
QTableWidget* makeTable(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

} // namespace

AgreementEditorWindow::AgreementEditorWindow(AgreementEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_editor(editor)
{
    setWindowTitle(t(QStringLiteral("Licence Agreements")));
    build();
    buildSheets();
    // The signals are connected only once build() and buildSheets() have made the widgets, because
    // show_() uses them without checking for null. The direct call below draws the state the
    // editor already had before this window existed.
    connect(&editor, &AgreementEditor::changed, this, &AgreementEditorWindow::show_);
    connect(&editor, &AgreementEditor::windowRequested, this, &AgreementEditorWindow::bringForward);
    connect(&editor, &AgreementEditor::alertRequested, this, &AgreementEditorWindow::showAlert);
    show_();
    resize(560, 460);
    WindowPlaces::attach(this, QStringLiteral("agreePOS"));
}

void AgreementEditorWindow::bringForward()
{
    show();
    raise();
    activateWindow();
}

void AgreementEditorWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(new QLabel(t(QStringLiteral("Language:")), this));
    m_language = new QComboBox(this);
    // The list is filled before currentTextChanged is connected further down. Adding the first
    // title to an empty box makes it current and emits that signal, which would otherwise select a
    // language in the editor during building.
    m_language->addItems(AgreementEditor::languageTitles());
    languageRow->addWidget(m_language, 1);
    layout->addLayout(languageRow);

    m_text = new QPlainTextEdit(this);
    m_text->setPlaceholderText(t(QStringLiteral("Type or paste the agreement's text here.")));
    // The stretch of 2 here against 1 for the table shares out spare height: of 300 spare pixels
    // the text gets about 200 and the table about 100.
    layout->addWidget(m_text, 2);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(t(QStringLiteral("Add")), this);
    m_delete = new QPushButton(t(QStringLiteral("Delete")), this);
    m_saveSet = new QPushButton(t(QStringLiteral("Save Set…")), this);
    m_loadSet = new QPushButton(t(QStringLiteral("Load Set…")), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_saveSet);
    buttons->addWidget(m_loadSet);
    layout->addLayout(buttons);

    m_table = makeTable({t(QStringLiteral("Language")), t(QStringLiteral("Text"))}, this);
    // A language's name is shown whole ("Simplified Chinese", "Brazilian Portuguese").
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    // This signal, like the two after it, also fires when the program changes the widget, so each
    // handler checks m_showing before it calls the editor.
    connect(m_language, &QComboBox::currentTextChanged, this, [this](const QString& title) {
        if (!m_showing)
            m_editor.selectLanguage(title);
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_editor.textDidChange(m_text->toPlainText());
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_showing)
            m_editor.selectRow(m_table->currentRow());
    });
    connect(m_add, &QPushButton::clicked, &m_editor, &AgreementEditor::add);
    connect(m_delete, &QPushButton::clicked, &m_editor, &AgreementEditor::deleteSelected);
    connect(m_saveSet, &QPushButton::clicked, &m_editor, &AgreementEditor::openSaveSetSheet);
    connect(m_loadSet, &QPushButton::clicked, &m_editor, &AgreementEditor::openLoadSetSheet);
}

void AgreementEditorWindow::buildSheets()
{
    m_saveSheet = new QDialog(this);
    auto* saveLayout = new QVBoxLayout(m_saveSheet);
    saveLayout->addWidget(new QLabel(t(QStringLiteral("Save the agreements as the set:")), m_saveSheet));
    m_saveField = new QLineEdit(m_saveSheet);
    saveLayout->addWidget(m_saveField);
    auto* saveButtons = new QHBoxLayout;
    auto* cancel = new QPushButton(t(QStringLiteral("Cancel")), m_saveSheet);
    m_saveSheetSave = new QPushButton(t(QStringLiteral("Save")), m_saveSheet);
    m_saveSheetSave->setDefault(true);
    saveButtons->addStretch();
    saveButtons->addWidget(cancel);
    saveButtons->addWidget(m_saveSheetSave);
    saveLayout->addLayout(saveButtons);
    // textEdited comes only from the user's typing and not from setText(), so show_() can refill
    // this field with no need for the m_showing check.
    connect(m_saveField, &QLineEdit::textEdited, &m_editor, &AgreementEditor::editSaveSetName);
    connect(m_saveSheetSave, &QPushButton::clicked, &m_editor, &AgreementEditor::saveSet);
    // Cancel does not hide the sheet. It tells the editor, and the sheet goes down when
    // showSheets() next finds it marked as closed. The rejected signal below takes the same path
    // for the Escape key, so the editor's flag follows the dialog.
    connect(cancel, &QPushButton::clicked, &m_editor, &AgreementEditor::closeSaveSetSheet);
    connect(m_saveSheet, &QDialog::rejected, &m_editor, &AgreementEditor::closeSaveSetSheet);

    m_loadSheet = new QDialog(this);
    m_loadSheet->resize(420, 300);
    auto* loadLayout = new QVBoxLayout(m_loadSheet);
    loadLayout->addWidget(new QLabel(t(QStringLiteral("Saved sets:")), m_loadSheet));
    m_loadTable = makeTable({t(QStringLiteral("Name"))}, m_loadSheet);
    loadLayout->addWidget(m_loadTable);
    auto* loadButtons = new QHBoxLayout;
    m_loadSheetDelete = new QPushButton(t(QStringLiteral("Delete")), m_loadSheet);
    auto* close = new QPushButton(t(QStringLiteral("Close")), m_loadSheet);
    m_loadSheetLoad = new QPushButton(t(QStringLiteral("Load")), m_loadSheet);
    m_loadSheetLoad->setDefault(true);
    loadButtons->addWidget(m_loadSheetDelete);
    loadButtons->addStretch();
    loadButtons->addWidget(close);
    loadButtons->addWidget(m_loadSheetLoad);
    loadLayout->addLayout(loadButtons);
    connect(m_loadTable, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_showing)
            m_editor.selectSetRow(m_loadTable->currentRow());
    });
    connect(m_loadSheetLoad, &QPushButton::clicked, &m_editor, &AgreementEditor::loadSet);
    connect(m_loadSheetDelete, &QPushButton::clicked, &m_editor, &AgreementEditor::deleteSelectedSet);
    connect(close, &QPushButton::clicked, &m_editor, &AgreementEditor::closeLoadSetSheet);
    connect(m_loadSheet, &QDialog::rejected, &m_editor, &AgreementEditor::closeLoadSetSheet);
}

void AgreementEditorWindow::show_()
{
    // Covers every widget change below whose signal would reach the editor, such as
    // setCurrentText(), setPlainText() and selectRow(). It is cleared before showSheets(), which
    // changes no input.
    m_showing = true;
    if (m_language->currentText() != m_editor.language())
        m_language->setCurrentText(m_editor.language());
    // setPlainText() moves the cursor to the start and discards the undo history. Comparing first
    // leaves the text alone when a redraw follows the user's own typing and both sides already
    // agree.
    if (m_text->toPlainText() != m_editor.text())
        m_text->setPlainText(m_editor.text());
    fill(m_table, m_editor.agreements().rows(), {QStringLiteral("lang"), QStringLiteral("text")});
    // A negative row means that nothing is selected. The selection is set after fill(), since the
    // row has to exist before it can be selected.
    if (m_editor.selectedRow() >= 0)
        m_table->selectRow(m_editor.selectedRow());
    else
        m_table->clearSelection();
    fill(m_loadTable, m_editor.sets().rows(), {QStringLiteral("name")});
    if (m_editor.selectedSetRow() >= 0)
        m_loadTable->selectRow(m_editor.selectedSetRow());
    else
        m_loadTable->clearSelection();
    if (m_saveField->text() != m_editor.saveSetName())
        m_saveField->setText(m_editor.saveSetName());
    m_add->setEnabled(m_editor.addEnabled());
    m_delete->setEnabled(m_editor.deleteEnabled());
    m_saveSet->setEnabled(m_editor.saveSetEnabled());
    m_loadSet->setEnabled(m_editor.loadSetEnabled());
    m_loadSheetLoad->setEnabled(m_editor.loadSheetLoadEnabled());
    m_loadSheetDelete->setEnabled(m_editor.loadSheetDeleteEnabled());
    m_showing = false;
    showSheets();
}

void AgreementEditorWindow::showSheets()
{
    for (auto [sheet, open] : {std::pair{m_saveSheet, m_editor.saveSheetOpen()}, std::pair{m_loadSheet, m_editor.loadSheetOpen()}}) {
        // This runs at every redraw, so it acts only where the wanted and the actual state differ:
        // a sheet already up is not begun twice, and one already down is not ended again.
        const bool up = Sheet::attachedSheet(this) == sheet || sheet->isVisible();
        if (open && !up)
            Sheet::beginSheet(sheet, this);
        else if (!open && up)
            Sheet::endSheet(sheet);
    }
}

void AgreementEditorWindow::showAlert(const QString& title, const QString& message)
{
    SoundService::shared().beep();
    // The result can be null, and then there is no box to adjust. With plain text, a message
    // holding something like "<b>" appears as written and is not read as markup.
    if (QMessageBox* box = Sheet::beginAlertSheet(title, t(QStringLiteral("OK")), QString(), QString(), this, {}, message)) {
        box->setIcon(QMessageBox::Information);
        box->setTextFormat(Qt::PlainText);
    }
}
