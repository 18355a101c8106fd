/*
 * Keeps one font, m_font, as the truth and a dialog that shows it. A choice in the dialog passes
 * through panelChanged, which bounds and stores it before telling listeners and the target, so
 * convertFont already gives the new font when they ask. Changes from the program set m_setting and
 * stay silent.
 */
#include "FontPanel.h"

#include "ScreenGeometry.h"

#include <QFontDialog>

FontPanel& FontPanel::shared()
{
    static FontPanel* panel = new FontPanel;
    return *panel;
}

QFont FontPanel::bounded(const QFont& font)
{
    QFont result = font;
    double size = font.pointSizeF();
    // Qt gives -1 as the point size of a font set in pixels; those convert at 0.75, so 16 pixels
    // become 12 points.
    if (!(size > 0))
        size = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 12.0;
    result.setPointSizeF(qBound(kMinPointSize, size, kMaxPointSize));
    return result;
}

QFontDialog* FontPanel::dialog()
{
    // The pointer turns null when a parent window takes the dialog down with it; a new one is then
    // made showing m_font.
    if (!m_dialog) {
        auto* panel = new QFontDialog;
        panel->setObjectName(QStringLiteral("FontPanel"));
        panel->setWindowTitle(tr("Fonts"));
        // No buttons: the panel stays open and every choice counts at once.
        panel->setOption(QFontDialog::NoButtons, true);
        panel->setModal(false);
        panel->setCurrentFont(m_font);
        connect(panel, &QFontDialog::currentFontChanged, this, &FontPanel::panelChanged);
        m_dialog = panel;
    }
    return m_dialog;
}

void FontPanel::setPanelFont(const QFont& font)
{
    m_font = bounded(font);
    if (m_dialog) {
        m_setting = true;
        m_dialog->setCurrentFont(m_font);
        m_setting = false;
    }
}

QFont FontPanel::convertFont(const QFont&) const
{
    return m_font;
}

void FontPanel::setTarget(QObject* target, std::function<void()> changeFont)
{
    m_target = target;
    m_changeFont = target ? std::move(changeFont) : std::function<void()>();
}

void FontPanel::panelChanged(const QFont& font)
{
    if (m_setting)
        return;
    m_font = bounded(font);
    emit fontChanged(m_font);
    if (m_target && m_changeFont)
        m_changeFont();
}

void FontPanel::orderFront(QWidget* window)
{
    QFontDialog* panel = dialog();
    // setParent also hides the dialog, so it has to come before showing.
    if (window && panel->parentWidget() != window) {
        // A tool window of the sheet: above it, usable while the sheet blocks its dock window.
        panel->setParent(window, Qt::Tool);
    }
    ScreenGeometry::showBeside(panel, window);
    panel->raise();
}

void FontPanel::orderOut()
{
    if (m_dialog)
        m_dialog->hide();
}

bool FontPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}
