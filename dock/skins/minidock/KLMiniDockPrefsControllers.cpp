/*
 * Adds the mini-dock's drawer direction to the shared drawer sheet and translates between the
 * sheet's lists and the stored words. The constructor puts a number behind each entry;
 * showSkinValues finds the entry for a stored word by that number, and storeSkinValues turns the
 * chosen number back into a word for the controller.
 */
#include "KLMiniDockPrefsControllers.h"

#include "KLMiniDockWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace {

QString shown(const char* text)
{
    return KavelSkinController::localized(QString::fromUtf8(text));
}

} // namespace

KLMiniDockSkinPrefsController::KLMiniDockSkinPrefsController(KLMiniDockWindowController* controller)
    : KLDrawerSkinPrefsSheet(controller, QStringLiteral("KLMiniDockSkinPrefs"))
{
    // The numbers 2 and 1 are what the two methods below look for, so the entries may change order
    // but not numbers.
    m_location->addItem(shown("Right edge of the screen"), 2);
    m_location->addItem(shown("Left edge of the screen"), 1);
    m_direction = new QComboBox(getWindow());
    m_direction->setObjectName(QStringLiteral("DirectionPopup"));
    m_direction->addItem(shown("Drawer opens downwards"), 2);
    m_direction->addItem(shown("Drawer opens upwards"), 1);
    m_autoclose->setText(shown("Slide shut when KavelDock is in the background"));
    form()->addRow(shown("Drawer:"), m_direction);
    form()->addRow(QString(), m_autoclose);
}

void KLMiniDockSkinPrefsController::showSkinValues(const QVariantMap& prefs)
{
    // Any word but "Left", or none at all, shows as the right edge.
    m_location->setCurrentIndex(m_location->findData(
        prefs.value(QStringLiteral("location"), QStringLiteral("Right")).toString() == QLatin1String("Left") ? 1 : 2));
    // A missing direction counts as "Down", but any other stored word shows as upwards.
    m_direction->setCurrentIndex(m_direction->findData(
        prefs.value(QStringLiteral("drawerDirection"), QStringLiteral("Down")).toString() == QLatin1String("Down") ? 2
                                                                                                              : 1));
}

void KLMiniDockSkinPrefsController::storeSkinValues()
{
    if (!m_drawerController)
        return;
    m_drawerController->setPreference(QStringLiteral("location"), m_location->currentData().toInt() == 2
                                                                       ? QStringLiteral("Right")
                                                                       : QStringLiteral("Left"));
    m_drawerController->setPreference(QStringLiteral("drawerDirection"), m_direction->currentData().toInt() == 2
                                                                              ? QStringLiteral("Down")
                                                                              : QStringLiteral("Up"));
}
