/*
 * Gives a settings sheet its dialog, its small building blocks and its use of the shared colour
 * and font panels. The constructor makes an empty dialog as a child of the dock's window and
 * leaves the filling to others. Each panel is a single shared object: a sheet claims it by
 * becoming its target, and orderOutPanels gives it back only while this sheet is still that
 * target. The dialog sits in a guarded pointer, because its parent window may delete it before the
 * sheet object goes.
 */
#include "KavelPrefsSheet.h"

#include "ColorPanel.h"
#include "ColorWell.h"
#include "FontPanel.h"
#include "KavelSkinController.h"
#include "LibraryPaths.h"
#include "Sheet.h"
#include "SoundPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

KavelPrefsSheet::KavelPrefsSheet(KavelSkinController* skinController, const QString& interfaceName)
    : m_skinController(skinController)
{
    m_window = new QDialog(skinController ? skinController->window() : nullptr);
    m_window->setObjectName(interfaceName);
    // A dock window smaller than its sheet (a narrow strip, a shrunk panel) grows to hold it.
    Sheet::setGrowsWindow(m_window);
}

KavelPrefsSheet::~KavelPrefsSheet()
{
    // The panels go first: the font panel's callback captures this object and must not run once it
    // is gone.
    orderOutPanels();
    if (m_window) {
        // A sheet that is still up is detached from the dock window before its dialog is deleted.
        // Should ending it already destroy the dialog, the guarded pointer turns null and the
        // delete does nothing.
        if (Sheet::attachedSheet(m_window->parentWidget()) == m_window)
            Sheet::endSheet(m_window, QDialog::Rejected);
        delete m_window;
    }
}

QString KavelPrefsSheet::libraryFolder(const QString& name)
{
    return LibraryPaths::library() + QStringLiteral("/KavelDock/") + name;
}

QString KavelPrefsSheet::soundNone()
{
    return KavelSkinController::localized(QStringLiteral("None"));
}

QString KavelPrefsSheet::soundDefault()
{
    return KavelSkinController::localized(QStringLiteral("Default"));
}

QString KavelPrefsSheet::soundCustom()
{
    return KavelSkinController::localized(QStringLiteral("Custom"));
}

QPushButton* KavelPrefsSheet::sheetButton(const QString& key, QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(KavelSkinController::localized(key), parent);
    if (!name.isEmpty())
        button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so without this Return could press a side button
    // that has the focus.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* KavelPrefsSheet::backgroundRow(ColorWell* well, const std::function<void()>& showColors,
                                            const std::function<void()>& choosePattern)
{
    // The well must already have the sheet as its parent, since both buttons are made as its
    // siblings.
    QWidget* sheet = well->parentWidget();
    // Without the disconnect one click would run both the well's own chooser and showColors.
    disconnect(well, &QAbstractButton::clicked, well, &ColorWell::chooseColor);
    connect(well, &QAbstractButton::clicked, this, showColors);
    QPushButton* colorButton = sheetButton(QStringLiteral("Colors…"), sheet, QStringLiteral("ColorButton"));
    QPushButton* patternButton = sheetButton(QStringLiteral("Pattern…"), sheet, QStringLiteral("PatternButton"));
    connect(colorButton, &QPushButton::clicked, this, showColors);
    connect(patternButton, &QPushButton::clicked, this, choosePattern);
    // The row has no parent; the caller has to put it into a layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->addWidget(well);
    row->addWidget(colorButton);
    row->addWidget(patternButton);
    row->addStretch();
    return row;
}

QString KavelPrefsSheet::fontDescription(const QFont& font)
{
    // Four significant digits without trailing zeros: 12.0 shows as "12" and 10.5 as "10.5".
    return QStringLiteral("%1 %2").arg(font.family(), QString::number(font.pointSizeF(), 'g', 4));
}

void KavelPrefsSheet::showFont(QLineEdit* field, const QFont& font)
{
    field->setFont(font);
    field->setText(fontDescription(font));
}

void KavelPrefsSheet::fillSoundPopup(QComboBox* popup)
{
    popup->clear();
    popup->addItems({soundNone(), soundDefault(), soundCustom()});
}

std::optional<ArchivedSound> KavelPrefsSheet::chooseSound(const QString& current)
{
    const std::optional<QString> path = SoundPicker::shared().chooseSound(m_window, libraryFolder(QStringLiteral("Sounds")),
                                                                          current);
    if (!path)
        return std::nullopt;
    // A cancelled picker and an unreadable file both end as nullopt, so the caller keeps its old
    // sound either way or has to ask again.
    const ArchivedSound sound = SoundPicker::loadSound(*path);
    if (sound.isNull())
        return std::nullopt;
    return sound;
}

void KavelPrefsSheet::showFontPanel(const QFont& font)
{
    FontPanel& panel = FontPanel::shared();
    panel.setPanelFont(font);
    // Takes the panel over from whichever sheet held it; changeFont is virtual, so the subclass's
    // version runs.
    panel.setTarget(this, [this]() { changeFont(); });
    panel.orderFront(m_window);
}

void KavelPrefsSheet::orderOutPanels()
{
    ColorPanel& colors = ColorPanel::shared();
    // Another sheet may have claimed the panel since; then it stays open and keeps its target.
    if (colors.target() == this) {
        colors.orderOut();
        colors.setTarget(nullptr, {});
    }
    FontPanel& fonts = FontPanel::shared();
    if (fonts.target() == this) {
        fonts.orderOut();
        fonts.setTarget(nullptr, {});
    }
}

void KavelPrefsSheet::endSheet(int returnCode)
{
    if (m_window)
        Sheet::endSheet(m_window, returnCode);
}

void KavelPrefsSheet::askOnSheet(const QString& message, const QString& alternate, std::function<void(int)> handler)
{
    Sheet::beginAlertSheet(KavelSkinController::localized(QStringLiteral("Warning")), QStringLiteral("OK"), alternate,
                           QString(), m_window, std::move(handler), message);
}
