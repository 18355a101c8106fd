/*
 * Shows a Constants table in an editable view and passes the buttons on to it. The table does the
 * work as the view's model; the window supplies the selected row. Each button handler and
 * closeEvent first commit a cell editor left open, so the table acts on what the user sees.
 * Closing asks the table to save and reports a failure, but goes ahead either way.
 */
#include "ConstantsWindow.h"

#include "Constants.h"
#include "Conversions.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ConstantsWindow::ConstantsWindow(Constants* table, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_table(table)
    , m_view(new QTableView(this))
    , m_get(new QPushButton(tr("Get"), this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_delete(new QPushButton(tr("Delete"), this))
    , m_alert([](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    })
{
    // One class serves both tables; the table's own type picks the title.
    setWindowTitle(qobject_cast<Conversions*>(table) ? tr("Conversions") : tr("Constants"));
    m_view->setModel(table);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_get);
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);

    connect(m_get, &QPushButton::clicked, this, &ConstantsWindow::get);
    connect(m_add, &QPushButton::clicked, this, &ConstantsWindow::add);
    connect(m_delete, &QPushButton::clicked, this, &ConstantsWindow::remove);
    // Two of them fit beside the keypad and its open drawers on a 1024×768 screen.
    resize(270, 330);
}

void ConstantsWindow::setAlert(Alert alert)
{
    m_alert = std::move(alert);
}

int ConstantsWindow::selectedRow() const
{
    // Row selection in single mode leaves at most one entry here.
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ConstantsWindow::get()
{
    commitOpenEditor();
    // With nothing selected this passes -1 to the table.
    m_table->get(selectedRow());
}

void ConstantsWindow::add()
{
    commitOpenEditor();
    m_table->add();
}

void ConstantsWindow::remove()
{
    commitOpenEditor();
    m_table->remove(selectedRow());
}

// A cell still being typed into counts as edited; otherwise closing the window would drop it.
void ConstantsWindow::commitOpenEditor()
{
    // No valid current cell, or one without an open editor, gives null and nothing happens.
    if (QWidget* editor = m_view->indexWidget(m_view->currentIndex())) {
        // Both slots are protected in QAbstractItemView, so they are called by name. The direct
        // connection has the value handed to the model before the caller goes on; NoHint closes
        // the editor without opening one on a neighbouring cell.
        QMetaObject::invokeMethod(m_view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(m_view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void ConstantsWindow::closeEvent(QCloseEvent* event)
{
    commitOpenEditor();
    QString error;
    // The save is tried first, so an empty m_alert drops the message, not the attempt.
    if (!m_table->windowWillClose(&error) && m_alert)
        m_alert(this, tr("Warning"),
                tr("The table could not be saved to \"%1\" (%2). Your changes to it will be lost when "
                   "Tallyo quits.")
                    .arg(QDir::toNativeSeparators(m_table->filePath()), error));
    event->accept();
}
