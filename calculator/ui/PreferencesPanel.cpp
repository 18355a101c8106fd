/*
 * Builds the preferences dialog: a group for the window's floating, opacity and colour, a group
 * for the display and light colours, and a row with Apply and OK. The constructor only creates,
 * names and arranges the controls; it loads no values into them and connects no signals.
 */
#include "PreferencesPanel.h"

#include "ColorWell.h"
#include "FloatSlider.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Qt::Tool makes this a small utility window that stays above its parent. The controls start as
// children of the dialog, and those placed in a group box's layout are reparented to that box.
PreferencesPanel::PreferencesPanel(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_floating(new QCheckBox(QStringLiteral("Float above other windows"), this))
    , m_transparency(new FloatSlider(Qt::Horizontal, this))
    , m_backColor(new ColorWell(this))
    , m_numColor(new ColorWell(this))
    , m_winColor(new ColorWell(this))
    , m_onColor(new ColorWell(this))
    , m_offColor(new ColorWell(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Preferences"));
    m_floating->setObjectName(QStringLiteral("floating"));
    m_transparency->setObjectName(QStringLiteral("transparency"));
    // The scale runs from 0 at the "Clear" end to 100 at the "Opaque" end, so a larger value means
    // a more solid window.
    m_transparency->setFloatRange(0, 100);
    m_transparency->setMinimumWidth(160);
    m_backColor->setObjectName(QStringLiteral("backColor"));
    m_numColor->setObjectName(QStringLiteral("numColor"));
    m_winColor->setObjectName(QStringLiteral("winColor"));
    m_onColor->setObjectName(QStringLiteral("onColor"));
    m_offColor->setObjectName(QStringLiteral("offColor"));

    auto* window = new QGroupBox(QStringLiteral("Window"), this);
    auto* windowForm = new QFormLayout(window);
    windowForm->addRow(m_floating);
    auto* opacity = new QHBoxLayout;
    opacity->addWidget(new QLabel(QStringLiteral("Clear"), window));
    opacity->addWidget(m_transparency, 1);
    opacity->addWidget(new QLabel(QStringLiteral("Opaque"), window));
    windowForm->addRow(QStringLiteral("Opacity while floating:"), opacity);
    windowForm->addRow(QStringLiteral("Window colour:"), m_winColor);

    auto* colours = new QGroupBox(QStringLiteral("Display and lights"), this);
    auto* colourForm = new QFormLayout(colours);
    colourForm->addRow(QStringLiteral("Display background:"), m_backColor);
    colourForm->addRow(QStringLiteral("Display text:"), m_numColor);
    colourForm->addRow(QStringLiteral("Light on:"), m_onColor);
    colourForm->addRow(QStringLiteral("Light off:"), m_offColor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_ok);
    m_ok->setDefault(true);
    // Push buttons in a dialog are auto-default, so Apply would take over Enter while it had the
    // focus. Switching that off keeps Enter on OK.
    m_apply->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(window);
    layout->addWidget(colours);
    layout->addLayout(buttons);
    // Holds the dialog at its layout's size hint, so it can't be resized by hand but still follows
    // its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
