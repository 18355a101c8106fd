/*
 * Fills the dock's preferences sheet from the window's live skin data and carries the choices back
 * when the sheet ends. loadData has to come first: it keeps the live object and a copy of its
 * starting values. A chosen font is written to the live data at once, while skin, spacing and
 * button template wait in their controls until OK. Then takeValues stores them and reports what
 * changed, and finishOk, or a skin's variant of it, passes that on to the skin controller.
 */
#include "KavelSkinPrefsController.h"

#include "FontPanel.h"
#include "KLButtonManager.h"
#include "KLSkinManager.h"
#include "KavelSkinController.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

KavelSkinPrefsController::KavelSkinPrefsController(KavelSkinController* skinController, const QString& interfaceName)
    : KavelPrefsSheet(skinController, interfaceName)
{
    QDialog* sheet = m_window;
    sheet->setWindowTitle(KavelSkinController::localized(QStringLiteral("Dock Preferences")));
    m_skinPopup = new QComboBox(sheet);
    m_skinPopup->setObjectName(QStringLiteral("SkinPopup"));
    m_fontTextField = new QLineEdit(sheet);
    m_fontTextField->setObjectName(QStringLiteral("FontField"));
    m_fontTextField->setReadOnly(true);
    m_spacingSlider = new QSlider(Qt::Horizontal, sheet);
    m_spacingSlider->setObjectName(QStringLiteral("SpacingSlider"));
    m_spacingSlider->setRange(kMinSpacing, kMaxSpacing);
    m_spacingTextField = new QSpinBox(sheet);
    m_spacingTextField->setObjectName(QStringLiteral("SpacingField"));
    // Typed spacing is kept in the slider's range.
    m_spacingTextField->setRange(kMinSpacing, kMaxSpacing);
    m_buttonSizePopup = new QComboBox(sheet);
    m_buttonSizePopup->setObjectName(QStringLiteral("ButtonSizePopup"));
    auto* fontButton = new QPushButton(KavelSkinController::localized(QStringLiteral("Set Font…")), sheet);
    fontButton->setObjectName(QStringLiteral("FontButton"));
    // Push buttons in a dialog are auto-default, so without this Enter could open the font panel
    // instead of pressing OK.
    fontButton->setAutoDefault(false);

    m_form = new QFormLayout;
    m_form->addRow(KavelSkinController::localized(QStringLiteral("Skin:")), m_skinPopup);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontTextField, 1);
    fontRow->addWidget(fontButton);
    m_form->addRow(KavelSkinController::localized(QStringLiteral("Tab Font:")), fontRow);
    auto* spacingRow = new QHBoxLayout;
    spacingRow->addWidget(m_spacingSlider, 1);
    spacingRow->addWidget(m_spacingTextField);
    m_form->addRow(KavelSkinController::localized(QStringLiteral("Spacing:")), spacingRow);
    m_form->addRow(KavelSkinController::localized(QStringLiteral("Button Size:")), m_buttonSizePopup);

    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(KavelSkinController::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
    // As wide as its window allows (Sheet), never wider than its controls need.
    sheet->setMinimumWidth(0);

    // Slider and field drive each other without looping, because setValue with the value already
    // held emits nothing: slider to 12 sets the field to 12, which sets the slider to 12 and stops
    // there.
    connect(m_spacingSlider, &QSlider::valueChanged, m_spacingTextField, &QSpinBox::setValue);
    connect(m_spacingTextField, &QSpinBox::valueChanged, m_spacingSlider, &QSlider::setValue);
    connect(fontButton, &QPushButton::clicked, this, &KavelSkinPrefsController::getFontPanel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this]() { cancel(); });
}

KavelSkinPrefsController::~KavelSkinPrefsController() = default;

void KavelSkinPrefsController::setWindowController(KavelSkinController* controller)
{
    m_skinController = controller;
}

void KavelSkinPrefsController::loadData(const KavelSkinDataPtr& skinData)
{
    if (!skinData)
        return;
    const KLSkinManager skins;
    m_skinData = skinData;
    // takeValues overwrites the live data before it compares, so the starting values must be kept
    // in an object of their own.
    m_originalSkinData = skinData->copy();
    m_skinName = skinData->getType();
    // Data without a label font shows the sheet's own font, which is stored only once the user
    // changes it.
    m_tabViewFont = skinData->getTabViewLabelFont().value_or(m_window->font());
    showFont(m_fontTextField, m_tabViewFont);
    m_spacingSize = skinData->getSpacing();
    // Only the width is shown, rounded and held in range: 7.6 gives 8, 72.4 gives 50 and -3 gives
    // 0.
    const int spacing = int(std::lround(qBound(double(kMinSpacing), m_spacingSize.width(), double(kMaxSpacing))));
    m_spacingSlider->setValue(spacing);
    m_spacingTextField->setValue(spacing);
    m_buttonSizePopup->clear();
    if (m_skinController && m_skinController->getButtonManager())
        m_buttonSizePopup->addItems(m_skinController->getButtonManager()->availableTemplatesForSkin(
            m_skinController->skinName()));
    // findText answers -1 for a name not in the list, which qMax turns into the first entry. The
    // skin popup below falls back in the same way.
    m_buttonSizePopup->setCurrentIndex(qMax(0, m_buttonSizePopup->findText(skinData->getButtonSizeName())));
    m_skinPopup->clear();
    m_skinPopup->addItems(skins.availableSkins());
    m_skinPopup->setCurrentIndex(qMax(0, m_skinPopup->findText(m_skinName)));
}

void KavelSkinPrefsController::getFontPanel()
{
    showFontPanel(m_tabViewFont);
}

void KavelSkinPrefsController::changeFont()
{
    if (!m_skinData)
        return;
    // The converted font becomes the base for the next change, so successive choices in the panel
    // build on each other.
    m_tabViewFont = FontPanel::bounded(FontPanel::shared().convertFont(m_tabViewFont));
    m_skinData->setTabViewLabelFont(m_tabViewFont);
    showFont(m_fontTextField, m_tabViewFont);
    m_areChanges = true;
    m_fontChanged = true;
}

KavelSkinPrefsController::Changes KavelSkinPrefsController::takeValues()
{
    Changes changes;
    const QString chosenSkin = m_skinPopup->currentText();
    orderOutPanels();
    // One number serves both directions: the slider at 6 stores a spacing of 6 by 6.
    const double spacing = m_spacingSlider->value();
    m_skinData->setSpacing(QSizeF(spacing, spacing));
    // An empty popup has an empty current text, which would wipe the template name in the data.
    if (m_buttonSizePopup->count() > 0)
        m_skinData->setButtonSizeName(m_buttonSizePopup->currentText());
    if (!chosenSkin.isEmpty() && chosenSkin != m_skinName) {
        m_skinData->setType(chosenSkin);
        m_areChanges = true;
        changes.skin = true;
    }
    // Compared after storing, against the copy from loadData. Going from spacing 4 to 6 with the
    // same skin sets tabDefaults and any, but not skin.
    if (m_skinData->getSpacing().width() != m_originalSkinData->getSpacing().width()
        || m_skinData->getButtonSizeName() != m_originalSkinData->getButtonSizeName()) {
        m_areChanges = true;
        changes.tabDefaults = true;
    }
    changes.any = m_areChanges;
    return changes;
}

void KavelSkinPrefsController::finishOk(const Changes& changes)
{
    // The calls below run skin code that may end the controller's life, so the guarded pointer is
    // tested again before each step.
    QPointer<KavelSkinController> controller(m_skinController);
    if (changes.any && controller) {
        controller->updateSkinData(m_skinData);
        controller->needToSave();
    }
    if (changes.tabDefaults && controller)
        controller->updateTabDefaults();
    endSheet(QDialog::Accepted);
    // The document replaces the window (and this sheet with it) once the sheet is gone.
    if (changes.skin && controller)
        controller->changeSkins();
}

void KavelSkinPrefsController::finishOkAfterSheet(const Changes& changes)
{
    QPointer<KavelSkinController> controller(m_skinController);
    if (changes.tabDefaults && controller)
        controller->updateTabDefaults();
    endSheet(QDialog::Accepted);
    if (changes.any && controller) {
        controller->updateSkinData(m_skinData);
        controller->needToSave();
    }
    // The document replaces the window (and this sheet with it) once the sheet is gone.
    if (changes.skin && controller)
        controller->changeSkins();
}

void KavelSkinPrefsController::ok()
{
    // Without loaded data there is nothing to store, and takeValues would dereference null.
    if (!m_skinData) {
        cancel();
        return;
    }
    finishOk(takeValues());
}

// Skin, spacing and template were never written to the data, so dropping them needs no undo; the
// font alone is passed on.
void KavelSkinPrefsController::cancel()
{
    orderOutPanels();
    endSheet(QDialog::Rejected);
    // A font chosen before Cancel stays in the data: the dock must keep it.
    if (m_fontChanged && m_skinController) {
        m_skinController->updateSkinData(m_skinData);
        m_skinController->needToSave();
    }
    if (m_skinController)
        m_skinController->setPanelOpen(false);
}
