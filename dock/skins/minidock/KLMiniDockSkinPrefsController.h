#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>

class ColorWell;
class QCheckBox;
class QComboBox;
class QSlider;
class KLMiniDockWindowController;

// The mini-dock's settings sheet: the screen edge, the drawer's direction, whether the strip
// slides shut by itself, the strip's colour, the button look and spacing.
class KLMiniDockSkinPrefsController : public QDialog
{
    Q_OBJECT
public:
    explicit KLMiniDockSkinPrefsController(KLMiniDockWindowController* controller);

    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();

    QComboBox* locationPopup() const { return m_location; }
    QComboBox* directionPopup() const { return m_direction; }
    QCheckBox* autocloseSwitch() const { return m_autoclose; }
    ColorWell* colorWell() const { return m_well; }
    QComboBox* buttonSizePopup() const { return m_buttonSize; }
    QSlider* spacingSlider() const { return m_spacing; }

private:
    QPointer<KLMiniDockWindowController> m_controller;
    QComboBox* m_location;
    QComboBox* m_direction;
    QCheckBox* m_autoclose;
    ColorWell* m_well;
    QComboBox* m_buttonSize;
    QSlider* m_spacing;
    QColor m_originalColor;
    double m_originalSpacing = 0;
    QString m_originalTemplate;
};
