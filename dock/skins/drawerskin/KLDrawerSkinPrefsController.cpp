/*
 * Builds a settings dialog from the controller's preferences and skin data, and closes it through
 * Sheet::endSheet. A colour picked in the well goes to the button matrix at once, so the
 * constructor keeps the first colour for cancel to put back; the other controls take effect in ok.
 * There the values go to the skin data and the preferences, and the controller is told to update
 * and save when something differs from before.
 */
#include "KLDrawerSkinPrefsController.h"

#include "ColorWell.h"
#include "KLButtonManager.h"
#include "KLDrawerWindowController.h"
#include "Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString shown(const char* text)
{
    return KavelSkinController::localized(QString::fromUtf8(text));
}

} // namespace

KLDrawerSkinPrefsController::KLDrawerSkinPrefsController(KLDrawerWindowController* controller)
    : QDialog(controller->window()), m_controller(controller)
{
    setObjectName(QStringLiteral("KLDrawerSkinPrefs"));
    setWindowTitle(shown("Dock Settings"));
    m_location = new QComboBox(this);
    m_location->addItem(shown("Right edge of the screen"), 0);
    m_location->addItem(shown("Left edge of the screen"), 1);
    m_location->addItem(shown("Floating"), 2);
    m_floatRight = new QRadioButton(shown("Drawer on the right"), this);
    m_floatLeft = new QRadioButton(shown("Drawer on the left"), this);
    m_autoclose = new QCheckBox(shown("Close the drawer when KavelDock is in the background"), this);
    m_well = new ColorWell(this);
    m_buttonSize = new QComboBox(this);
    m_spacing = new QSlider(Qt::Horizontal, this);
    m_spacing->setRange(0, 50);

    using Location = DrawerGeometry::Column::Location;
    const Location location = controller->getLocation();
    // The two floating locations fall together on entry 2; the radio button checked next tells
    // them apart. Docked locations check the right-hand button, which enableFloatChoice then greys
    // out.
    m_location->setCurrentIndex(location == Location::Right ? 0 : location == Location::Left ? 1 : 2);
    (location == Location::FloatLeft ? m_floatLeft : m_floatRight)->setChecked(true);
    enableFloatChoice();
    connect(m_location, &QComboBox::currentIndexChanged, this, [this]() { enableFloatChoice(); });
    const QVariantMap prefs = controller->skinPrefs();
    // The switch means the opposite of the stored value: "YES" leaves it unchecked, while "NO" or
    // a missing value checks it.
    m_autoclose->setChecked(prefs.value("stayOpen").toString() != QLatin1String("YES"));
    m_originalColor = KLDrawerSkinController::colorFromPreference(prefs.value("background"));
    m_well->setColor(m_originalColor);
    // Connected after setColor, so showing the stored colour cannot reach the matrix through this
    // handler. The QPointer test covers a controller destroyed while the dialog is still up.
    connect(m_well, &ColorWell::changed, this, [this](const QColor& color) {
        if (m_controller)
            m_controller->setButtonMatrixBackground(color);
    });
    const KavelSkinDataPtr data = controller->getSkinData();
    m_originalSpacing = data->getSpacing().width();
    m_originalTemplate = data->getButtonSizeName();
    // The slider shows the width of the spacing as a whole number within its range, so 7.5 shows
    // as 7 and 60 as 50.
    m_spacing->setValue(int(m_originalSpacing));
    m_buttonSize->addItems(controller->getButtonManager()->availableTemplatesForSkin(KLDrawerWindowController::kSkinName));
    // On a box that cannot be edited, setCurrentText picks the entry with this name and leaves the
    // current entry alone when none matches.
    m_buttonSize->setCurrentText(m_originalTemplate);

    auto* floatRow = new QHBoxLayout;
    floatRow->addWidget(m_floatRight);
    floatRow->addWidget(m_floatLeft);
    auto* form = new QFormLayout;
    form->addRow(shown("Place:"), m_location);
    form->addRow(QString(), floatRow);
    form->addRow(QString(), m_autoclose);
    form->addRow(shown("Colour:"), m_well);
    form->addRow(shown("Buttons:"), m_buttonSize);
    form->addRow(shown("Spacing:"), m_spacing);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(shown("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(shown("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &KLDrawerSkinPrefsController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &KLDrawerSkinPrefsController::cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void KLDrawerSkinPrefsController::enableFloatChoice()
{
    // Tested by the entry's data rather than its index, so the rule holds if the entries are
    // reordered.
    const bool floating = m_location->currentData().toInt() == 2;
    m_floatRight->setEnabled(floating);
    m_floatLeft->setEnabled(floating);
}

void KLDrawerSkinPrefsController::ok()
{
    KLDrawerWindowController* controller = m_controller;
    if (!controller)
        return;
    const KavelSkinDataPtr data = controller->getSkinData();
    const double spacing = m_spacing->value();
    // The one slider value serves as both the horizontal and the vertical spacing.
    data->setSpacing(QSizeF(spacing, spacing));
    const QString templateName = m_buttonSize->currentText();
    if (!templateName.isEmpty())
        data->setButtonSizeName(templateName);
    // Spacing and template live in the skin data, outside the preference map compared below, so
    // they need their own test. Going from 4 to 6 sets the flag; an empty template name, as from a
    // box without entries, counts as no change.
    const bool defaultsChanged = spacing != m_originalSpacing || (!templateName.isEmpty() && templateName != m_originalTemplate);
    // A copy taken before the setPreference calls: comparing whole maps afterwards notices a
    // change in the colour, the closing or the location without tracking each.
    const QVariantMap before = controller->skinPrefs();
    controller->setPreference(QStringLiteral("background"), m_well->color());
    controller->setPreference(QStringLiteral("stayOpen"), m_autoclose->isChecked() ? QStringLiteral("NO") : QStringLiteral("YES"));
    // Only the floating locations are chosen here; the docked ones come from moving the column.
    if (m_location->currentData().toInt() == 2)
        controller->setPreference(QStringLiteral("location"),
                                  m_floatLeft->isChecked() ? QStringLiteral("FloatLeft") : QStringLiteral("FloatRight"));
    const bool changes = controller->skinPrefs() != before || defaultsChanged;
    // The tab defaults are refreshed only for a new spacing or template; a new colour or location
    // alone goes straight to updateSkinData.
    if (defaultsChanged)
        controller->updateTabDefaults();
    if (changes) {
        controller->updateSkinData(data);
        controller->needToSave();
    }
    Sheet::endSheet(this, QDialog::Accepted);
}

void KLDrawerSkinPrefsController::cancel()
{
    // Preferences are written in ok alone, so cancelling needs no more than undoing what the
    // well's handler showed on the matrix.
    if (m_controller)
        m_controller->setButtonMatrixBackground(m_originalColor);
    Sheet::endSheet(this, QDialog::Rejected);
}
