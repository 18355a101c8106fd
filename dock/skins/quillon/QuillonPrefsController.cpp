/*
 * Runs the dock's settings sheet and its add-quote panel. The form's values wait in the widgets
 * until ok() compares them with the originals remembered by loadData() and applies the
 * differences. Quotes work differently: toggling, adding and deleting act at once, so cancel()
 * doesn't undo them. After such a change loadQuoteSetup() refills the table from the quote store
 * and keeps the displayed rows in m_shown, which deleteQuote() relies on.
 */
#include "QuillonPrefsController.h"

#include "KLButtonManager.h"
#include "KLSkinManager.h"
#include "QuillonWindowController.h"
#include "QuoteFile.h"
#include "QuoteManager.h"
#include "Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kLocation = QStringLiteral("location");
const QString kFloatX = QStringLiteral("floatX");
const QString kDefaultQuotes = QStringLiteral("defaultQuotes");

QString shown(const char* text)
{
    return KavelSkinController::localized(QString::fromUtf8(text));
}

} // namespace

QuillonPrefsController::QuillonPrefsController(QuillonWindowController* controller)
    : QDialog(controller->window()), m_controller(controller)
{
    setObjectName(QStringLiteral("QuillonPrefs"));
    setWindowTitle(shown("Dock Settings"));
    Sheet::setGrowsWindow(this);

    m_skinPopup = new QComboBox(this);
    m_skinPopup->setObjectName(QStringLiteral("SkinPopup"));
    m_direction = new QComboBox(this);
    // The item data, 0 for right and 1 for left, must equal the item's position: loadData()
    // selects by index, while ok() reads the data.
    m_direction->addItem(shown("Dock right of the picture"), 0);
    m_direction->addItem(shown("Dock left of the picture"), 1);
    m_float = new QCheckBox(shown("Picture floats above other windows"), this);
    m_buttonSize = new QComboBox(this);
    m_spacing = new QSlider(Qt::Horizontal, this);
    m_spacing->setRange(0, 50);
    m_spacingField = new QLineEdit(this);
    m_spacingField->setReadOnly(true);
    m_spacingField->setMaximumWidth(50);
    connect(m_spacing, &QSlider::valueChanged, m_spacingField, [this](int v) { m_spacingField->setText(QString::number(v)); });
    m_fontField = new QLineEdit(this);
    m_fontField->setReadOnly(true);

    auto* spacingRow = new QHBoxLayout;
    spacingRow->addWidget(m_spacing);
    spacingRow->addWidget(m_spacingField);
    auto* form = new QFormLayout;
    form->addRow(shown("Skin:"), m_skinPopup);
    form->addRow(shown("Dock:"), m_direction);
    form->addRow(QString(), m_float);
    form->addRow(shown("Buttons:"), m_buttonSize);
    form->addRow(shown("Spacing:"), spacingRow);
    form->addRow(shown("Tab font:"), m_fontField);

    m_defaults = new QCheckBox(shown("Use the built-in quotes"), this);
    // clicked comes from the user alone; toggled would also fire when loadQuoteSetup() sets the
    // box.
    connect(m_defaults, &QCheckBox::clicked, this, &QuillonPrefsController::toggleQuotesDefault);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({shown("Quote"), shown("Author")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setMinimumHeight(160);
    m_add = new QPushButton(shown("Add Quote…"), this);
    m_delete = new QPushButton(shown("Delete Quote"), this);
    connect(m_add, &QPushButton::clicked, this, &QuillonPrefsController::getAddQuotePanel);
    connect(m_delete, &QPushButton::clicked, this, &QuillonPrefsController::deleteQuote);
    auto* quoteButtons = new QHBoxLayout;
    quoteButtons->addWidget(m_defaults);
    quoteButtons->addStretch();
    quoteButtons->addWidget(m_add);
    quoteButtons->addWidget(m_delete);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* okButton = buttons->addButton(shown("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(shown("Cancel"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    // The buttons act through this controller; the dialog never closes itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &QuillonPrefsController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QuillonPrefsController::cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(shown("Quotations:"), this));
    layout->addWidget(m_table);
    layout->addLayout(quoteButtons);
    layout->addWidget(buttons);
    resize(480, 460);

    // The add-quote panel.
    m_addPanel = new QDialog(this);
    m_addPanel->setObjectName(QStringLiteral("QuotesAddPanel"));
    m_addPanel->setWindowTitle(shown("Add Quote"));
    m_author = new QLineEdit(m_addPanel);
    m_quote = new QPlainTextEdit(m_addPanel);
    m_quote->setMinimumHeight(90);
    auto* panelForm = new QFormLayout;
    panelForm->addRow(shown("Quote:"), m_quote);
    panelForm->addRow(shown("Author:"), m_author);
    auto* panelButtons = new QDialogButtonBox(m_addPanel);
    panelButtons->addButton(shown("Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
    panelButtons->addButton(shown("Cancel"), QDialogButtonBox::RejectRole);
    connect(panelButtons, &QDialogButtonBox::accepted, this, &QuillonPrefsController::addQuote);
    // Cancelling just hides the panel; the typed text is cleared when the panel is next opened.
    connect(panelButtons, &QDialogButtonBox::rejected, m_addPanel, &QDialog::hide);
    auto* panelLayout = new QVBoxLayout(m_addPanel);
    panelLayout->addLayout(panelForm);
    panelLayout->addWidget(panelButtons);

    // Another dock's sheet, or another program, changed the quotes file: the table shows it.
    connect(controller->getQuoteController()->quoteFile(), &QuoteFile::changed, this, [this] {
        if (m_controller)
            loadQuoteSetup();
    });
    // Loading comes last because it fills widgets created throughout the constructor.
    loadData();
}

void QuillonPrefsController::loadData()
{
    const KavelSkinDataPtr data = m_controller->getSkinData();
    m_originalSpacing = data->getSpacing().width();
    m_originalTemplate = data->getButtonSizeName();
    m_spacing->setValue(int(m_originalSpacing));
    // The slider emits valueChanged only when its value changes, so a spacing of 0 on a new slider
    // would leave the field blank without this.
    m_spacingField->setText(QString::number(int(m_originalSpacing)));
    const std::optional<QFont> font = data->getTabViewLabelFont();
    m_fontField->setText(font ? QStringLiteral("%1 %2").arg(font->family()).arg(font->pointSize()) : QString());
    m_buttonSize->clear();
    m_buttonSize->addItems(m_controller->getButtonManager()->availableTemplatesForSkin(QStringLiteral("KLStandard")));
    m_buttonSize->setCurrentText(m_originalTemplate);
    m_skinName = data->getType();
    m_skinPopup->clear();
    m_skinPopup->addItems(KLSkinManager().availableSkins());
    // findText() gives -1 for a skin that isn't listed; qMax turns that into the first entry
    // instead of an empty popup.
    m_skinPopup->setCurrentIndex(qMax(0, m_skinPopup->findText(m_skinName)));
    m_direction->setCurrentIndex(m_controller->getOpenRight() ? 0 : 1);
    m_float->setChecked(m_controller->getFloatX());
    loadQuoteSetup();
}

void QuillonPrefsController::open()
{
    Sheet::beginSheet(this, m_controller ? m_controller->window() : nullptr);
}

void QuillonPrefsController::loadQuoteSetup()
{
    // Loading may write the quotes file, which tells this sheet again.
    if (m_loadingQuotes)
        return;
    m_loadingQuotes = true;
    QuoteManager* store = m_controller->getQuoteController();
    const bool defaults = m_controller->useDefaultQuotes();
    m_defaults->setChecked(defaults);
    // The store must load before its array is read. The toggle, add and delete paths clear its
    // loaded flag before they get here.
    store->checkAndLoadQuotes();
    // Table row n shows m_shown.at(n), so both have to be refilled together.
    m_shown = store->getQuotesArray();
    m_table->clearContents();
    m_table->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        // The table owns its items; clearContents() has already deleted the earlier ones.
        m_table->setItem(row, 0, new QTableWidgetItem(m_shown.at(row).quote));
        m_table->setItem(row, 1, new QTableWidgetItem(m_shown.at(row).author));
    }
    // The built-in quotes can be viewed but not edited, so the table and both buttons are off
    // while they are in use.
    m_table->setEnabled(!defaults);
    m_add->setEnabled(!defaults);
    m_delete->setEnabled(!defaults);
    m_loadingQuotes = false;
}

void QuillonPrefsController::toggleQuotesDefault()
{
    const bool wanted = m_defaults->isChecked();
    if (wanted == m_controller->useDefaultQuotes())
        return;
    // The preference is written before the reload because loadQuoteSetup() asks useDefaultQuotes()
    // which state to show.
    m_controller->setPreference(kDefaultQuotes, wanted ? QStringLiteral("YES") : QStringLiteral("NO"));
    // An add panel left open would still accept a quote after the Add Quote button has been
    // disabled.
    if (m_addPanel->isVisible())
        m_addPanel->hide();
    m_controller->getQuoteController()->setQuotesLoaded(false);
    loadQuoteSetup();
}

void QuillonPrefsController::getAddQuotePanel()
{
    m_author->clear();
    m_quote->clear();
    m_addPanel->show();
    m_addPanel->raise();
}

void QuillonPrefsController::addQuote()
{
    const QString author = m_author->text();
    const QString text = m_quote->toPlainText();
    // Nothing is stored unless both fields hold text. With an author typed and the quote empty,
    // only the quote field gets a prompt, the author stays and the panel remains open.
    if (author.isEmpty() || text.isEmpty()) {
        if (author.isEmpty())
            m_author->setText(shown("Enter author here"));
        if (text.isEmpty())
            m_quote->setPlainText(shown("Enter quote here"));
        return;
    }
    QuoteManager* store = m_controller->getQuoteController();
    QString reason;
    const bool saved = store->addQuote({text, author}, &reason);
    // Cleared after a failure too, since reportSaveFailure() also reloads the table.
    store->setQuotesLoaded(false);
    if (!saved) {
        // The panel keeps what was typed, so Add tries again.
        reportSaveFailure(reason);
        return;
    }
    m_addPanel->hide();
    loadQuoteSetup();
}

void QuillonPrefsController::deleteQuote()
{
    QuoteManager* store = m_controller->getQuoteController();
    const int row = m_table->currentRow();
    // A current row can outlive its selection, so both are checked. The size test keeps the last
    // quote: with one left, 1 is below 2 and the deletion is dropped.
    if (row < 0 || row >= m_shown.size() || !m_table->selectionModel()->hasSelection()
        || store->getQuotesArray().size() < 2)
        return;
    // The quote the user sees in that row, wherever the file now holds it. A copy: the table
    // is filled again while the store rereads the file.
    const QuoteManager::Quote seen = m_shown.at(row);
    QString reason;
    const bool saved = store->deleteQuote(row, seen, &reason);
    store->setQuotesLoaded(false);
    if (!saved) {
        reportSaveFailure(reason);
        return;
    }
    loadQuoteSetup();
}

void QuillonPrefsController::reportSaveFailure(const QString& reason)
{
    Sheet::beginAlertSheet(shown("Warning"), QStringLiteral("OK"), QString(), QString(), this, {},
                           shown("The quotes could not be saved.") + QLatin1Char('\n') + reason);
    // The reload puts the table back in line with the store after the failed change.
    loadQuoteSetup();
}

void QuillonPrefsController::ok()
{
    const KavelSkinDataPtr data = m_controller->getSkinData();
    bool changes = false;
    const double spacing = m_spacing->value();
    const QString templateName = m_buttonSize->currentText();
    data->setSpacing(QSizeF(spacing, spacing));
    // An empty popup text means no template is available to choose, and the stored name is kept.
    if (!templateName.isEmpty())
        data->setButtonSizeName(templateName);
    // Kept apart from changes because only spacing and template call for updateTabDefaults();
    // going from 10 to 12 sets both flags, while a new side or skin sets just changes.
    const bool defaultsChanged = spacing != m_originalSpacing || (!templateName.isEmpty() && templateName != m_originalTemplate);
    changes |= defaultsChanged;

    const QString chosenSkin = m_skinPopup->currentText();
    const bool skinChanged = !chosenSkin.isEmpty() && chosenSkin != m_skinName;
    if (skinChanged) {
        data->setType(chosenSkin);
        changes = true;
    }

    const int direction = m_direction->currentData().toInt();
    // Both directions are settled before the preference is written, and are used again after the
    // sheet ends. A dock opening right with direction 1 gives toLeft true and toRight false, so
    // "Left" is stored.
    const bool toLeft = m_controller->getOpenRight() && direction == 1;
    const bool toRight = !m_controller->getOpenRight() && direction == 0;
    if (toLeft)
        m_controller->setPreference(kLocation, QStringLiteral("Left"));
    else if (toRight)
        m_controller->setPreference(kLocation, QStringLiteral("Right"));
    changes |= toLeft || toRight;
    const QString floatValue = m_float->isChecked() ? QStringLiteral("Float") : QStringLiteral("Don't Float");
    if (m_float->isChecked() != m_controller->getFloatX()) {
        m_controller->setPreference(kFloatX, floatValue);
        changes = true;
    }
    if (changes) {
        m_controller->updateSkinData(data);
        m_controller->needToSave();
        m_controller->applyCompanionLevel();
    }
    if (defaultsChanged)
        m_controller->updateTabDefaults();
    // Ending the sheet may run code that destroys the controller or this dialog, so what follows
    // uses only locals and a guarded pointer that turns null.
    QPointer<QuillonWindowController> controller(m_controller);
    Sheet::endSheet(this, QDialog::Accepted);
    // The companion goes beside the dock's own frame, not the one lent to the sheet.
    if (controller && toLeft)
        controller->setWindowLeft();
    else if (controller && toRight)
        controller->setWindowRight();
    // The document draws the window again with the other skin once the sheet is gone.
    if (skinChanged && controller)
        controller->changeSkins();
}

void QuillonPrefsController::cancel()
{
    // The panel is a separate window and has to be hidden along with the sheet. The form needs no
    // resetting, as its values have not been written anywhere.
    m_addPanel->hide();
    Sheet::endSheet(this, QDialog::Rejected);
}
