/*
 * Lets the user pick a module and open its settings, reading what it displays from the controller.
 * show() rebuilds the list; after that a change of row goes to selectModule(), which hands the
 * name to the controller, and updateControls() refreshes the marks, the status line and the button
 * from the controller's answers. The controller's moduleChanged signal leads to the same refresh.
 * A flag keeps the rebuild itself from counting as a choice.
 */
#include "Preferences.h"

#include "MonitorController.h"
#include "Sheet.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The child widgets are made without a parent; adding them to the layouts gives them to this
// window, which then deletes them.
Preferences::Preferences(MonitorController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_browser(new QListWidget),
      m_configureButton(new QPushButton(tr("Configure…"))), m_status(new QLabel)
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(tr("%1 Preferences").arg(controller.variant().name));
    m_browser->setObjectName(QStringLiteral("modulesBrowser"));
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Modules:")));
    layout->addWidget(m_browser);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_configureButton);
    layout->addLayout(buttons);
    resize(320, 260);

    connect(m_browser, &QListWidget::currentRowChanged, this, [this] { selectModule(); });
    connect(m_configureButton, &QPushButton::clicked, this, &Preferences::showConfigureSheet);
    connect(&m_controller, &MonitorController::moduleChanged, this, &Preferences::updateControls);
}

// QWidget::show() is not virtual, so a call through a QWidget pointer skips the rebuild and the
// centring done here.
void Preferences::show()
{
    m_controller.preferencesShown();
    reloadBrowser();
    updateControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QWidget::show();
    raise();
    activateWindow();
}

void Preferences::reloadBrowser()
{
    // Clearing the list and setting the current item can emit currentRowChanged; without the flag
    // selectModule() would pass those rows to the controller as choices.
    m_reloading = true;
    m_browser->clear();
    const QString selected = m_controller.selectedModuleName();
    for (const QString& name : m_controller.moduleList()) {
        auto* item = new QListWidgetItem(name, m_browser);
        item->setData(Qt::UserRole, name);
        if (name == selected)
            m_browser->setCurrentItem(item);
    }
    m_reloading = false;
}

void Preferences::updateControls()
{
    for (int row = 0; row < m_browser->count(); ++row) {
        QListWidgetItem* item = m_browser->item(row);
        // The name comes from the item's data, because the text may already carry the
        // "(unavailable)" suffix and would gain another on the next update.
        const QString name = item->data(Qt::UserRole).toString();
        const QString reason = m_controller.unavailableReason(name);
        item->setText(reason.isEmpty() ? name : tr("%1 (unavailable)").arg(name));
        item->setToolTip(reason);
        item->setForeground(reason.isEmpty() ? palette().text() : palette().placeholderText());
    }
    const QListWidgetItem* current = m_browser->currentItem();
    const QString name = current ? current->data(Qt::UserRole).toString() : QString();
    // The selected module's reason goes before the installed module's name: the two can differ
    // when the selected one cannot be used.
    const QString reason = m_controller.unavailableReason(name);
    if (!reason.isEmpty())
        m_status->setText(tr("%1 cannot be used: %2").arg(name, reason));
    else if (!m_controller.installedModuleName().isEmpty())
        m_status->setText(tr("Showing %1.").arg(m_controller.installedModuleName()));
    else
        m_status->setText(tr("No module is installed."));
    m_configureButton->setEnabled(m_controller.configureSheet() != nullptr);
}

void Preferences::selectModule()
{
    if (m_reloading)
        return;
    const QListWidgetItem* item = m_browser->currentItem();
    if (!item)
        return;
    m_controller.selectModule(item->data(Qt::UserRole).toString());
    updateControls();
}

void Preferences::showConfigureSheet()
{
    // The cast gives null both for no sheet and for a widget that is not a QDialog; either way
    // nothing is opened.
    auto* sheet = qobject_cast<QDialog*>(m_controller.beginConfigureSheet());
    if (!sheet)
        return;
    Sheet::beginSheet(sheet, this, [this](int returnCode) {
        m_controller.configureSheetEnded(returnCode);
        updateControls();
    });
}

void Preferences::closeEvent(QCloseEvent* event)
{
    // The controller hears of the closing while the window is still visible. Accepting the event
    // then hides the window, and a later show() brings it up again.
    m_controller.preferencesWillClose();
    event->accept();
}
