/*
 * Lays out the add-link panel and turns its widgets' events into two signals, one for a newly
 * selected dock row and one for a request to add the link. It does not add links itself: whoever
 * listens fills the columns, reads the field and closes the panel. Closing by Escape, by Cancel or
 * from outside ends in the hide event, which empties the field and the message.
 */
#include "KavelAddLinkPanel.h"

#include "KavelController.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

KavelAddLinkPanel::KavelAddLinkPanel(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AddLinkPanel"));
    setWindowTitle(tr("Add Link to KavelDock"));

    m_link = new QLineEdit;
    m_link->setObjectName(QStringLiteral("LinkField"));
    m_link->setMinimumWidth(360);
    m_link->setMaxLength(KavelController::kMaxLinkLength);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("LinkMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    // textEdited fires for typing but not for setText or clear, so a message goes away when the
    // person edits the field and survives the field being filled or cleared from code.
    connect(m_link, &QLineEdit::textEdited, m_message, &QWidget::hide);

    m_docks = new QListWidget;
    m_docks->setObjectName(QStringLiteral("DockColumn"));
    m_tabs = new QListWidget;
    m_tabs->setObjectName(QStringLiteral("TabColumn"));
    for (QListWidget* column : {m_docks, m_tabs}) {
        column->setSelectionMode(QAbstractItemView::SingleSelection);
        column->setIconSize(QSize(16, 16));
        column->setMinimumSize(180, 160);
        // The columns handle the arrow keys themselves, so the panel has to see the events first
        // to move the focus between them.
        column->installEventFilter(this);
    }

    auto* form = new QFormLayout;
    form->addRow(tr("Link:"), m_link);
    form->addRow(QString(), m_message);

    auto* docksBox = new QVBoxLayout;
    docksBox->addWidget(new QLabel(tr("Dock")));
    docksBox->addWidget(m_docks);
    auto* tabsBox = new QVBoxLayout;
    tabsBox->addWidget(new QLabel(tr("Tab")));
    tabsBox->addWidget(m_tabs);
    auto* browser = new QHBoxLayout;
    browser->setSpacing(0);
    browser->addLayout(docksBox);
    browser->addLayout(tabsBox);

    auto* buttons = new QDialogButtonBox;
    m_add = buttons->addButton(tr("Add Link"), QDialogButtonBox::AcceptRole);
    m_add->setObjectName(QStringLiteral("AddLinkButton"));
    m_add->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(browser, 1);
    layout->addWidget(buttons);

    // The widget signal is joined straight to the panel's own signal, so changing the dock row
    // from code is passed on as well, unless the list's signals are blocked.
    connect(m_docks, &QListWidget::currentRowChanged, this, &KavelAddLinkPanel::dockSelected);
    connect(m_tabs, &QListWidget::itemDoubleClicked, this, &KavelAddLinkPanel::addRequested);
    connect(m_add, &QPushButton::clicked, this, &KavelAddLinkPanel::addRequested);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void KavelAddLinkPanel::showMessage(const QString& text)
{
    m_message->setText(text);
    // An empty text hides the label, so the form keeps no blank line for it.
    m_message->setVisible(!text.isEmpty());
}

void KavelAddLinkPanel::hideEvent(QHideEvent* event)
{
    // Nothing of what was handed in stays once the panel is gone.
    m_link->clear();
    showMessage(QString());
    QWidget::hideEvent(event);
}

// A panel, not a dialog: Escape is its Cancel only through here.
void KavelAddLinkPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The arrow keys move between the two columns as in a browser.
bool KavelAddLinkPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no tabs there is nothing to move to, so the key goes on to the dock list as usual.
        if (watched == m_docks && key == Qt::Key_Right && m_tabs->count() > 0) {
            m_tabs->setFocus();
            // A tab that was current before is kept; only when the row is -1 does the first one
            // become current.
            if (m_tabs->currentRow() < 0)
                m_tabs->setCurrentRow(0);
            return true;
        }
        if (watched == m_tabs && key == Qt::Key_Left) {
            m_docks->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
