/*
 * Builds the dock's settings dialog, fills it from the controller's preferences and skin data, and
 * writes the choices back on OK. Only the colour reaches the strip while the dialog is open, so
 * the colour found at the start is kept for cancel to restore. With the controller still there,
 * both ways out end the sheet first and release the panel last.
 */
#include "KLMiniDockSkinPrefsController.h"

#include "ColorWell.h"
#include "KLButtonManager.h"
#include "KLMiniDockWindowController.h"
#include "Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString shown(const char* text)
{
    return KavelSkinController::localized(QString::fromUtf8(text));
}

} // namespace

KLMiniDockSkinPrefsController::KLMiniDockSkinPrefsController(KLMiniDockWindowController* controller)
    : QDialog(controller->window()), m_controller(controller)
{
    setObjectName(QStringLiteral("KLMiniDockSkinPrefs"));
    setWindowTitle(shown("Dock Settings"));
    m_location = new QComboBox(this);
    // The order matters here: the stored value is shown by index (right 0, left 1), while ok reads
    // the attached number (right 2, left 1).
    m_location->addItem(shown("Right edge of the screen"), 2);
    m_location->addItem(shown("Left edge of the screen"), 1);
    m_direction = new QComboBox(this);
    m_direction->addItem(shown("Drawer opens downwards"), 2);
    m_direction->addItem(shown("Drawer opens upwards"), 1);
    m_autoclose = new QCheckBox(shown("Slide shut when KavelDock is in the background"), this);
    m_well = new ColorWell(this);
    m_buttonSize = new QComboBox(this);
    m_spacing = new QSlider(Qt::Horizontal, this);
    m_spacing->setRange(0, 50);

    const QVariantMap prefs = controller->skinPrefs();
    m_location->setCurrentIndex(prefs.value("location", "Right").toString() == QLatin1String("Left") ? 1 : 0);
    m_direction->setCurrentIndex(prefs.value("drawerDirection", "Down").toString() == QLatin1String("Down") ? 0 : 1);
    // The box says the opposite of the stored word: "YES" to staying open leaves it unticked, and
    // a missing value ticks it.
    m_autoclose->setChecked(prefs.value("stayOpen").toString() != QLatin1String("YES"));
    m_originalColor = KLDrawerSkinController::colorFromPreference(prefs.value("background"));
    // Set before the connection below, so showing the stored colour cannot reach the strip as if
    // it had been chosen.
    m_well->setColor(m_originalColor);
    // The strip shows a new colour at once; Cancel puts the old one back.
    connect(m_well, &ColorWell::changed, this, [this](const QColor& color) {
        if (m_controller)
            m_controller->setButtonMatrixBackground(color);
    });
    const KavelSkinDataPtr data = controller->getSkinData();
    // The slider edits a single number: the width is read here, and ok stores the result as both
    // width and height.
    m_originalSpacing = data->getSpacing().width();
    m_originalTemplate = data->getButtonSizeName();
    m_spacing->setValue(int(m_originalSpacing));
    m_buttonSize->addItems(controller->getButtonManager()->availableTemplatesForSkin(KLMiniDockWindowController::kSkinName));
    m_buttonSize->setCurrentText(m_originalTemplate);

    auto* form = new QFormLayout;
    form->addRow(shown("Place:"), m_location);
    form->addRow(shown("Drawer:"), m_direction);
    form->addRow(QString(), m_autoclose);
    form->addRow(shown("Colour:"), m_well);
    form->addRow(shown("Buttons:"), m_buttonSize);
    form->addRow(shown("Spacing:"), m_spacing);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(shown("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(shown("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &KLMiniDockSkinPrefsController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &KLMiniDockSkinPrefsController::cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void KLMiniDockSkinPrefsController::ok()
{
    KLMiniDockWindowController* controller = m_controller;
    if (!controller)
        return;
    const KavelSkinDataPtr data = controller->getSkinData();
    bool changes = false;
    const double spacing = m_spacing->value();
    data->setSpacing(QSizeF(spacing, spacing));
    const QString templateName = m_buttonSize->currentText();
    // With no button size to choose from, the text is empty and the stored name is kept.
    if (!templateName.isEmpty())
        data->setButtonSizeName(templateName);
    // Compared with the values found at opening, because the skin data has already been
    // overwritten above.
    const bool defaultsChanged = spacing != m_originalSpacing || (!templateName.isEmpty() && templateName != m_originalTemplate);

    // Each value is stored through the controller, which marks the dock edited when it changes.
    const QVariantMap before = controller->skinPrefs();
    // The preferences must be stored before updateSkinData below, which reads them back from the
    // controller to place and colour the strip. The copy in before has to be taken ahead of these
    // calls, or no change would show.
    controller->setPreference(QStringLiteral("background"), m_well->color());
    controller->setPreference(QStringLiteral("location"),
                              m_location->currentData().toInt() == 2 ? QStringLiteral("Right") : QStringLiteral("Left"));
    controller->setPreference(QStringLiteral("drawerDirection"),
                              m_direction->currentData().toInt() == 2 ? QStringLiteral("Down") : QStringLiteral("Up"));
    controller->setPreference(QStringLiteral("stayOpen"), m_autoclose->isChecked() ? QStringLiteral("NO") : QStringLiteral("YES"));
    changes = controller->skinPrefs() != before || defaultsChanged;
    // The tab defaults cover only spacing and button size, so a new edge or colour does not touch
    // them.
    if (defaultsChanged)
        controller->updateTabDefaults();
    Sheet::endSheet(this, QDialog::Accepted);
    if (changes) {
        controller->updateSkinData(data);
        controller->needToSave();
    }
    controller->setPanelOpen(false);
}

void KLMiniDockSkinPrefsController::cancel()
{
    Sheet::endSheet(this, QDialog::Rejected);
    if (m_controller) {
        // Undoes the colours tried out through the well; nothing else was applied before OK.
        m_controller->setButtonMatrixBackground(m_originalColor);
        m_controller->setPanelOpen(false);
    }
}
