#pragma once

#include <QWidget>
#include <functional>

class Constants;
class QPushButton;
class QTableView;

// The window of the constants or the conversions table: the table, edited in place, and the
// Get, Add and Delete buttons. Closing the window writes a changed table to the user's copy of
// its file; a write that fails is shown in an alert.
class ConstantsWindow : public QWidget {
    Q_OBJECT
public:
    // The table stays the caller's.
    explicit ConstantsWindow(Constants* table, QWidget* parent = nullptr);

    // How a failed write-back is shown: a warning box over the window unless replaced.
    using Alert = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    void setAlert(Alert alert);

    Constants* table() const { return m_table; }
    QTableView* tableView() const { return m_view; }
    QPushButton* getButton() const { return m_get; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    // The selected row, -1 when none is.
    int selectedRow() const;

public slots:
    void get();
    void add();
    void remove();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void commitOpenEditor();

    Constants* m_table;
    QTableView* m_view;
    QPushButton* m_get;
    QPushButton* m_add;
    QPushButton* m_delete;
    Alert m_alert;
};
