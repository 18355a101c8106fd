#pragma once

#include <QSlider>

// A slider whose value is a float. The knob moves in steps of 1/stepsPerUnit; a value set by the
// program is kept exactly, even between two steps, until the user moves the knob.
class FloatSlider : public QSlider {
    Q_OBJECT
public:
    explicit FloatSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setFloatRange(float minimum, float maximum, int stepsPerUnit = 10);
    float floatValue() const { return m_value; }
    // Emits nothing.
    void setFloatValue(float value);

signals:
    // The user chose a value: at the end of a drag, or on each keyboard or page step.
    void floatValueEdited(float value);

private:
    int toSteps(float value) const;

    float m_value = 0;
    int m_stepsPerUnit = 10;
    bool m_settingValue = false;
};
