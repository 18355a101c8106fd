/*
 * Adds a colour well to the core's dock sheet and refreshes the metal skin's layout after OK. The
 * well is filled either from the shared colour panel, which calls back into setMatrixColor, or
 * from a picture chosen in the pattern picker. Neither path writes to the skin data here.
 */
#include "MetalPrefsControllers.h"

#include "ColorPanel.h"
#include "ColorWell.h"
#include "IconPicker.h"
#include "MetalWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

NocturnePrefsController::NocturnePrefsController(MetalWindowController* skin, const QString& interfaceName)
    : KavelSkinPrefsController(skin, interfaceName)
{
    QDialog* sheet = m_window;
    m_buttonMatrixColorWell = new ColorWell(sheet);
    m_buttonMatrixColorWell->setObjectName(QStringLiteral("ButtonMatrixColorWell"));
    QHBoxLayout* row = backgroundRow(m_buttonMatrixColorWell, [this] { getColorPanel(); },
                                     [this] { getPatternSelectionPanel(); });
    form()->addRow(KavelSkinController::localized(QStringLiteral("Tab Buttons:")), row);
}

const QStringList& NocturnePrefsController::patternFileTypes()
{
    static const QStringList types = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("tiff"),
                                      QStringLiteral("gif"), QStringLiteral("JPG"), QStringLiteral("TIF"),
                                      QStringLiteral("GIF"), QStringLiteral("BMP")};
    return types;
}

void NocturnePrefsController::loadData(const KavelSkinDataPtr& skinData)
{
    // The base class runs first, so the sheet holds its values before the colour panel is pointed
    // at it.
    KavelSkinPrefsController::loadData(skinData);
    setUpColorPanel();
}

void NocturnePrefsController::setUpColorPanel()
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setContinuous(false);
    panel.setTarget(this, [this]() { setMatrixColor(); });
}

void NocturnePrefsController::getColorPanel()
{
    // The panel is shared and has to report to this sheet, so the target is set again before each
    // opening.
    setUpColorPanel();
    ColorPanel::shared().orderFront(m_window);
}

void NocturnePrefsController::setMatrixColor()
{
    m_buttonMatrixColorWell->setColor(ColorPanel::shared().color());
}

void NocturnePrefsController::getPatternSelectionPanel()
{
    const std::optional<IconPicker::Choice> choice =
        IconPicker::choose(m_window, KavelSkinController::localized(QStringLiteral("Choose a Pattern")),
                           libraryFolder(QStringLiteral("Backgrounds")), patternFileTypes());
    // No choice leaves the well as it was.
    if (choice)
        m_buttonMatrixColorWell->setPattern(choice->image);
}

void NocturnePrefsController::finishOk(const Changes& changes)
{
    // Taken before the sheet finishes: if the controller is destroyed during that call, the
    // pointer turns null and the steps below are skipped.
    QPointer<KavelSkinController> controller(m_skinController);
    finishOkAfterSheet(changes);
    // The same skin lays its edge tabs and corners out again for the new settings.
    if (changes.any && !changes.skin && controller) {
        // Other controller types skip this step but still reach the closing one.
        if (auto* metal = qobject_cast<MetalWindowController*>(controller.data())) {
            metal->loadTabs(metal->location());
            metal->loadResize();
        }
    }
    // Runs whether or not anything changed, and after the tabs and corners are reloaded.
    if (controller)
        controller->setPanelOpen(false);
}
