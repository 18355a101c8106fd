/*
 * Edits the background behind the tab buttons and whether the drawer stays open. loadData fills
 * the widgets from the stored preferences and remembers the background, so it must run before the
 * sheet is used. A chosen colour or pattern shows in the window at once but is not stored yet.
 * Then ok writes the preferences and reports whether they changed, while cancel puts the
 * remembered background back.
 */
#include "KLDrawerSkinSheets.h"

#include "ColorPanel.h"
#include "ColorWell.h"
#include "IconPicker.h"
#include "KLDrawerSkinController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

const QString kBackground = QStringLiteral("background");
const QString kStayOpen = QStringLiteral("stayOpen");

} // namespace

QStringList KLDrawerSkinTabPrefsController::patternFileTypes() const
{
    return KLDrawerSkinPrefsSheet::patternFileTypes();
}

QStringList KLDrawerSkinPrefsSheet::patternFileTypes()
{
    return {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("tiff"), QStringLiteral("gif"),
            QStringLiteral("JPG"), QStringLiteral("TIF"), QStringLiteral("GIF"), QStringLiteral("BMP")};
}

KLDrawerSkinPrefsSheet::KLDrawerSkinPrefsSheet(KLDrawerSkinController* controller, const QString& interfaceName)
    : KavelSkinPrefsController(controller, interfaceName), m_drawerController(controller)
{
    QDialog* sheet = getWindow();
    m_location = new QComboBox(sheet);
    m_location->setObjectName(QStringLiteral("LocationPopup"));
    m_autoclose = new QCheckBox(sheet);
    m_autoclose->setObjectName(QStringLiteral("AutocloseSwitch"));
    m_well = new ColorWell(sheet);
    m_well->setObjectName(QStringLiteral("ColorWell"));
    QHBoxLayout* colorRow = backgroundRow(m_well, [this] { getColorPanel(); }, [this] { getPatternSelectionPanel(); });

    QFormLayout* rows = form();
    rows->addRow(KavelSkinController::localized(QStringLiteral("Place:")), m_location);
    rows->addRow(KavelSkinController::localized(QStringLiteral("Background:")), colorRow);
}

KLDrawerSkinPrefsSheet::~KLDrawerSkinPrefsSheet() = default;

void KLDrawerSkinPrefsSheet::loadData(const KavelSkinDataPtr& skinData)
{
    KavelSkinPrefsController::loadData(skinData);
    ColorPanel& panel = ColorPanel::shared();
    panel.setContinuous(false);
    panel.setTarget(this, [this]() { setMatrixColor(); });
    const QVariantMap prefs = m_drawerController ? m_drawerController->skinPrefs() : QVariantMap();
    m_originalBackground = KLDrawerSkinController::backgroundFromPreference(prefs.value(kBackground));
    m_well->setColor(m_originalBackground.color());
    m_well->setPattern(m_originalBackground.pattern());
    // The switch shows the opposite of the stored value: "YES" clears it, while "NO" or a missing
    // key checks it.
    m_autoclose->setChecked(prefs.value(kStayOpen).toString() != QLatin1String("YES"));
    showSkinValues(prefs);
}

PatternColor KLDrawerSkinPrefsSheet::chosenBackground() const
{
    return PatternColor(m_well->color(), m_well->pattern());
}

void KLDrawerSkinPrefsSheet::showBackground()
{
    if (m_drawerController)
        m_drawerController->setButtonMatrixBackground(chosenBackground());
}

void KLDrawerSkinPrefsSheet::getColorPanel()
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setContinuous(false);
    // The panel is shared, so another user may have become its target since loadData; it is
    // claimed again each time it is brought up.
    panel.setTarget(this, [this]() { setMatrixColor(); });
    panel.setColor(m_well->color());
    panel.orderFront(getWindow());
}

void KLDrawerSkinPrefsSheet::setMatrixColor()
{
    // Only the colour is replaced. A pattern already in the well stays and is shown over the new
    // colour.
    m_well->setColor(ColorPanel::shared().color());
    showBackground();
}

void KLDrawerSkinPrefsSheet::getPatternSelectionPanel()
{
    const std::optional<IconPicker::Choice> choice =
        IconPicker::choose(getWindow(), KavelSkinController::localized(QStringLiteral("Choose a Pattern")),
                           libraryFolder(QStringLiteral("Backgrounds")), patternFileTypes());
    // Leaving the picker without a choice keeps the present pattern and the window's look.
    if (!choice)
        return;
    m_well->setPattern(choice->image);
    showBackground();
}

void KLDrawerSkinPrefsSheet::ok()
{
    // Without data or a living controller there is nowhere to store anything, so this ends as a
    // cancel.
    if (!m_skinData || !m_drawerController) {
        cancel();
        return;
    }
    Changes changes = takeValues();
    // Taken before the first store. Comparing whole dictionaries also catches what storeSkinValues
    // writes. On a dock that has neither key, even an untouched sheet counts as a change, because
    // white and "NO" are then stored.
    const QVariantMap before = m_drawerController->skinPrefs();
    const PatternColor background = chosenBackground();
    m_drawerController->setPreference(kBackground, KLDrawerSkinController::backgroundPreference(background));
    m_drawerController->setPreference(kStayOpen, m_autoclose->isChecked() ? QStringLiteral("NO") : QStringLiteral("YES"));
    storeSkinValues();
    if (m_drawerController->skinPrefs() != before) {
        m_areChanges = true;
        changes.any = true;
    }
    finishOk(changes);
}

void KLDrawerSkinPrefsSheet::finishOk(const Changes& changes)
{
    finishOkAfterSheet(changes);
}

void KLDrawerSkinPrefsSheet::cancel()
{
    // Only the preview has to be undone, since the choices reach the preferences in ok alone.
    if (m_drawerController)
        m_drawerController->setButtonMatrixBackground(m_originalBackground);
    KavelSkinPrefsController::cancel();
}
