/*
 * Adds the column's place to the shared drawer skin sheet, as a popup with tags 0, 1 and 2 and two
 * radio buttons for the side of a floating drawer. The constructor fills the popup first, because
 * showSkinValues later finds the entry to show by its tag. storeSkinValues writes a place back for
 * the floating tag alone.
 */
#include "KLDrawerPrefsControllers.h"

#include "KLDrawerWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

QString shown(const char* text)
{
    return KavelSkinController::localized(QString::fromUtf8(text));
}

constexpr int kFloating = 2;

} // namespace

KLDrawerSkinPrefsController::KLDrawerSkinPrefsController(KLDrawerWindowController* controller)
    : KLDrawerSkinPrefsSheet(controller, QStringLiteral("KLDrawerSkinPrefs"))
{
    QDialog* sheet = getWindow();
    m_location->addItem(shown("Right edge of the screen"), 0);
    m_location->addItem(shown("Left edge of the screen"), 1);
    m_location->addItem(shown("Floating"), kFloating);
    m_floatRight = new QRadioButton(shown("Drawer on the right"), sheet);
    m_floatRight->setObjectName(QStringLiteral("FloatRight"));
    m_floatLeft = new QRadioButton(shown("Drawer on the left"), sheet);
    m_floatLeft->setObjectName(QStringLiteral("FloatLeft"));
    m_floatRight->setChecked(true);
    m_autoclose->setText(shown("Close the drawer when KavelDock is in the background"));
    auto* floatRow = new QHBoxLayout;
    floatRow->addWidget(m_floatRight);
    floatRow->addWidget(m_floatLeft);
    form()->addRow(QString(), floatRow);
    form()->addRow(QString(), m_autoclose);
    // The first addItem makes an entry current and emits this signal, so the connection waits
    // until both radio buttons exist; enableFloatChoice would otherwise use unset pointers.
    connect(m_location, &QComboBox::currentIndexChanged, this, [this]() { enableFloatChoice(); });
}

void KLDrawerSkinPrefsController::enableFloatChoice()
{
    const bool floating = m_location->currentData().toInt() == kFloating;
    m_floatRight->setEnabled(floating);
    m_floatLeft->setEnabled(floating);
}

void KLDrawerSkinPrefsController::showSkinValues(const QVariantMap& prefs)
{
    using Location = DrawerGeometry::Column::Location;
    const Location location =
        DrawerGeometry::Column::locationFromString(prefs.value(QStringLiteral("location")).toString());
    // Both floating places share tag 2 and differ in the radio button: FloatLeft gives tag 2 with
    // m_floatLeft checked, Left gives tag 1 with m_floatRight checked.
    const int tag = location == Location::Right ? 0 : location == Location::Left ? 1 : kFloating;
    m_location->setCurrentIndex(m_location->findData(tag));
    (location == Location::FloatLeft ? m_floatLeft : m_floatRight)->setChecked(true);
    // Called directly because setCurrentIndex emits nothing when the index stays the same, as when
    // the place is Right and entry 0 is already current.
    enableFloatChoice();
}

void KLDrawerSkinPrefsController::storeSkinValues()
{
    // Only the floating places are chosen here; the docked ones come from moving the column.
    if (!m_drawerController || m_location->currentData().toInt() != kFloating)
        return;
    m_drawerController->setPreference(QStringLiteral("location"), m_floatLeft->isChecked() ? QStringLiteral("FloatLeft")
                                                                                            : QStringLiteral("FloatRight"));
}
