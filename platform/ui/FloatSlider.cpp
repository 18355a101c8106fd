/*
 * Keeps a float beside the integer position of the slider, which is that float times the steps per
 * unit, rounded. User moves derive the float from the position; program changes set m_settingValue
 * first, so the handler leaves the float alone.
 */
#include "FloatSlider.h"

#include <climits>
#include <cmath>

FloatSlider::FloatSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, [this](int steps) {
        if (m_settingValue)
            return;
        // With 10 steps per unit, position 25 gives 2.5.
        m_value = float(steps) / float(m_stepsPerUnit);
        // While dragging, the choice is made on release.
        if (!isSliderDown())
            emit floatValueEdited(m_value);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit floatValueEdited(m_value); });
}

void FloatSlider::setFloatRange(float minimum, float maximum, int stepsPerUnit)
{
    m_stepsPerUnit = qMax(1, stepsPerUnit);
    // A new range can clamp the position, and that must not overwrite m_value.
    m_settingValue = true;
    setRange(toSteps(minimum), toSteps(maximum));
    setSingleStep(m_stepsPerUnit);
    setPageStep(10 * m_stepsPerUnit);
    m_settingValue = false;
}

void FloatSlider::setFloatValue(float value)
{
    m_value = value;
    m_settingValue = true;
    setValue(toSteps(value));
    m_settingValue = false;
}

int FloatSlider::toSteps(float value) const
{
    const double steps = std::round(double(value) * m_stepsPerUnit);
    // NaN has no int value, and qBound would not catch it.
    if (std::isnan(steps))
        return 0;
    return int(qBound(double(INT_MIN), steps, double(INT_MAX)));
}
