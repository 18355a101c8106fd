#pragma once

#include "FileOutput.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class CommandGatherer;
class DocumentPrinter;
class ListManager;
class QPushButton;
class QTableView;
class SavePanel;

// The number list as a person uses it: the table, the list's buttons and the statistics buttons.
// It shows the list (which stays the caller's) and sends it the selected row or column.
class ListPanel : public QWidget {
    Q_OBJECT
public:
    ListPanel(ListManager* list, CommandGatherer* engine, QWidget* parent = nullptr);
    ~ListPanel() override;

    ListManager* listManager() const { return m_list; }
    QTableView* tableView() const { return m_table; }
    // A button by its title: "Add", "Recall", "Delete", "Clear", "Sort", "Print…", "Save…",
    // "Mean", "Median", "Mode", "Var", "Dev", "Std", "N", "Prod", "Sum".
    QPushButton* button(const QString& title) const { return m_buttons.value(title); }

    // The table's selected row, or -1; the selected column (NumColumn, ValColumn), or -1.
    int selectedRow() const;
    int selectedColumn() const { return m_selectedColumn; }

    // The panel and printer used by save and print; the real ones unless a test replaces them
    // (the caller keeps ownership; nullptr brings the real one back).
    void setSavePanel(SavePanel* panel);
    void setPrinter(DocumentPrinter* printer);
    using Alert = FileOutput::Alert;
    void setAlert(Alert alert);

public slots:
    void putInTextBox();
    void deleteItem();
    // Sorts by the column whose header was clicked last; the header shows the column.
    void sortSelectedColumn();
    void sortByColumn(int column);
    // A click on a column header selects that column (and no row).
    void selectColumn(int column);
    void print();
    void save();

private:
    ListManager* m_list;
    QPointer<CommandGatherer> m_engine;
    QTableView* m_table;
    QHash<QString, QPushButton*> m_buttons;
    int m_selectedColumn = -1;
    FileOutput m_files;
};
