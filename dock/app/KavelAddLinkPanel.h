#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The add-link panel: the link text and a two-column browser, the open docks on the left and
// the tabs of the selected dock on the right. The application controller fills the columns and
// acts on the add button and on a double click in the tab column.
class KavelAddLinkPanel : public QWidget
{
    Q_OBJECT
public:
    explicit KavelAddLinkPanel(QWidget* parent = nullptr);

    QLineEdit* linkField() const { return m_link; }
    QListWidget* dockColumn() const { return m_docks; }
    QListWidget* tabColumn() const { return m_tabs; }
    QPushButton* addButton() const { return m_add; }
    QLabel* messageLabel() const { return m_message; }
    // A line under the link field; cleared with the field when the panel closes.
    void showMessage(const QString& text);

signals:
    void dockSelected(int row);
    // The add button or a double click in the tab column.
    void addRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_link;
    QListWidget* m_docks;
    QListWidget* m_tabs;
    QPushButton* m_add;
    QLabel* m_message;
};
