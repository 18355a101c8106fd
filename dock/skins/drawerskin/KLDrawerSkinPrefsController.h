#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>

class ColorWell;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSlider;
class KLDrawerWindowController;

// The drawer skin's settings sheet: docked or floating (and then the drawer's side), whether the
// drawer closes when KavelDock goes to the background, the column's colour, the button look and
// spacing. The docked side follows from moving the column to a screen edge.
class KLDrawerSkinPrefsController : public QDialog
{
    Q_OBJECT
public:
    explicit KLDrawerSkinPrefsController(KLDrawerWindowController* controller);

    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();

    QComboBox* locationPopup() const { return m_location; }
    QRadioButton* floatRight() const { return m_floatRight; }
    QRadioButton* floatLeft() const { return m_floatLeft; }
    QCheckBox* autocloseSwitch() const { return m_autoclose; }
    ColorWell* colorWell() const { return m_well; }

private:
    void enableFloatChoice();

    QPointer<KLDrawerWindowController> m_controller;
    QComboBox* m_location;
    QRadioButton* m_floatRight;
    QRadioButton* m_floatLeft;
    QCheckBox* m_autoclose;
    ColorWell* m_well;
    QComboBox* m_buttonSize;
    QSlider* m_spacing;
    QColor m_originalColor;
    double m_originalSpacing = 0;
    QString m_originalTemplate;
};
