#pragma once

#include <QDialog>

class ColorWell;
class FloatSlider;
class QCheckBox;
class QPushButton;

// The preferences panel: floating and its opacity, and the five colours of the keypad window.
// It only holds the controls; the window controller reads, fills and acts on them. It keys as a
// dialog does: Return presses OK, Escape closes it.
class PreferencesPanel : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesPanel(QWidget* parent = nullptr);

    QCheckBox* floatingBox() const { return m_floating; }
    // The opacity percentage used while floating, 0 to 100.
    FloatSlider* transparencySlider() const { return m_transparency; }
    ColorWell* backColor() const { return m_backColor; }   // display background
    ColorWell* numColor() const { return m_numColor; }     // display text
    ColorWell* winColor() const { return m_winColor; }     // window
    ColorWell* onColor() const { return m_onColor; }       // light on
    ColorWell* offColor() const { return m_offColor; }     // light off
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* okButton() const { return m_ok; }

private:
    QCheckBox* m_floating;
    FloatSlider* m_transparency;
    ColorWell* m_backColor;
    ColorWell* m_numColor;
    ColorWell* m_winColor;
    ColorWell* m_onColor;
    ColorWell* m_offColor;
    QPushButton* m_apply;
    QPushButton* m_ok;
};
