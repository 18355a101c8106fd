#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class CommandGatherer;
class ListManager;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class RadioMatrix;
class TapeManager;

// The number list as a person uses it: the table, the list's buttons and the statistics buttons.
// It makes the list and connects it both ways with the keypad engine (the engine's list outlet
// is set to this panel's list).
class ListPanel : public QWidget {
    Q_OBJECT
public:
    ListPanel(CommandGatherer* engine, TapeManager* tape, RadioMatrix* modeMatrix, QCheckBox* scientific,
              QLineEdit* display, QWidget* parent = nullptr);
    ~ListPanel() override;

    ListManager* listManager() const { return m_list; }
    QTableView* tableView() const { return m_table; }
    // A button by its title: "Add", "Recall", "Delete", "Clear", "Sort", "Print…", "Save…",
    // "Mean", "Median", "Mode", "Var", "Dev", "Std", "N", "Prod", "Sum".
    QPushButton* button(const QString& title) const { return m_buttons.value(title); }

private:
    QPointer<CommandGatherer> m_engine;
    ListManager* m_list;
    QTableView* m_table;
    QHash<QString, QPushButton*> m_buttons;
};
