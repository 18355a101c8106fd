/*
 * Keeps one colour dialog and turns its change signals into deliveries: a change arrives in
 * panelChanged, which calls send at once or leaves the colour pending until the event filter sees
 * the mouse released. The dialog is built on first use, so a colour set earlier is stored and
 * handed over then.
 */
#include "ColorPanel.h"

#include "ScreenGeometry.h"

#include <QColorDialog>
#include <QEvent>

ColorPanel& ColorPanel::shared()
{
    static ColorPanel* panel = new ColorPanel;
    return *panel;
}

QColorDialog* ColorPanel::dialog()
{
    // The dialog is deleted with the window it was last parented to; the QPointer then reads null
    // and a new dialog starts from m_color.
    if (!m_dialog) {
        auto* panel = new QColorDialog;
        panel->setObjectName(QStringLiteral("ColorPanel"));
        panel->setWindowTitle(tr("Colors"));
        panel->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel);
        panel->setModal(false);
        // Set before the connection is made, so seeding a new dialog sends nothing.
        panel->setCurrentColor(m_color);
        connect(panel, &QColorDialog::currentColorChanged, this, &ColorPanel::panelChanged);
        // Presses anywhere in the panel tell whether a change is still under way.
        panel->installEventFilter(this);
        for (QWidget* child : panel->findChildren<QWidget*>())
            child->installEventFilter(this);
        m_dialog = panel;
    }
    return m_dialog;
}

void ColorPanel::setColor(const QColor& color)
{
    m_color = color;
    // A change still waiting for the release is dropped, or the release would send this colour as
    // if the user had picked it.
    m_pending = false;
    if (m_dialog && color.isValid()) {
        // The dialog emits currentColorChanged inside this call; the flag makes panelChanged
        // ignore it.
        m_setting = true;
        m_dialog->setCurrentColor(color);
        m_setting = false;
    }
}

void ColorPanel::setTarget(QObject* target, std::function<void()> action)
{
    m_target = target;
    m_action = target ? std::move(action) : std::function<void()>();
}

void ColorPanel::panelChanged(const QColor& color)
{
    if (m_setting || !color.isValid())
        return;
    m_color = color;
    if (m_continuous || !m_mouseDown)
        send();
    else
        m_pending = true;
}

void ColorPanel::send()
{
    m_pending = false;
    emit colorChanged(m_color);
    if (m_target && m_action)
        m_action();
}

bool ColorPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_mouseDown = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_mouseDown = false;
        if (m_pending)
            send();
    }
    return QObject::eventFilter(watched, event);
}

void ColorPanel::orderFront(QWidget* window)
{
    QColorDialog* panel = dialog();
    // Reparenting hides a widget, so it happens only when the window differs; Qt::Tool keeps the
    // dialog a separate window.
    if (window && panel->parentWidget() != window)
        panel->setParent(window, Qt::Tool);
    ScreenGeometry::showBeside(panel, window);
    panel->raise();
}

void ColorPanel::orderOut()
{
    if (m_dialog)
        m_dialog->hide();
}

bool ColorPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}
