/*
 * Translates between Qt's button and palette settings and plain values, as free functions that
 * keep nothing between calls and ignore a null widget.
 */
#include "ControlState.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPalette>
#include <QWidget>

namespace ControlState {

int state(const QAbstractButton* button)
{
    if (!button)
        return 0;
    // Only a check box can be mixed; other buttons fall through to isChecked().
    if (auto* box = qobject_cast<const QCheckBox*>(button)) {
        switch (box->checkState()) {
        case Qt::Unchecked: return 0;
        case Qt::PartiallyChecked: return -1;
        case Qt::Checked: return 1;
        }
    }
    return button->isChecked() ? 1 : 0;
}

void setState(QAbstractButton* button, int state)
{
    if (!button)
        return;
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        // Values other than 1 and -1 clear the box, so 2 reads back as 0.
        box->setCheckState(state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    button->setChecked(state == 1);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Labels draw with WindowText and text fields with Text, so both roles are set.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void setBackgroundColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    // Without this a plain widget would not paint its Window colour.
    widget->setAutoFillBackground(true);
}

} // namespace ControlState
