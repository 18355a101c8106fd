#pragma once

#include <QWidget>

class MonitorController;
class QLabel;
class QListWidget;
class QPushButton;

// The preferences window: the module browser (one column of the installed modules, those that
// cannot be used marked with the reason) and the button that runs the module's settings sheet.
class Preferences : public QWidget
{
    Q_OBJECT
public:
    explicit Preferences(MonitorController& controller, QWidget* parent = nullptr);

    // Rebuilds the module list, selects the saved module and brings the window up.
    void show();
    QListWidget* browser() const { return m_browser; }
    QPushButton* configureButton() const { return m_configureButton; }
    QLabel* statusLabel() const { return m_status; }

public slots:
    void showConfigureSheet();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadBrowser();
    void selectModule();
    void updateControls();

    MonitorController& m_controller;
    QListWidget* m_browser;
    QPushButton* m_configureButton;
    QLabel* m_status;
    bool m_reloading = false;
};
