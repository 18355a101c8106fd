#pragma once

#include "KavelPrefsSheet.h"
#include "KavelSkinData.h"

#include <QFont>
#include <QSizeF>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QSlider;
class QSpinBox;

// The skin sheet: the skin that draws the dock, the tab label font, the spacing between buttons
// and the button template of all tabs. It changes the window's live data; another skin makes the
// document rebuild the window with it.
class KavelSkinPrefsController : public KavelPrefsSheet
{
    Q_OBJECT
public:
    static constexpr int kMinSpacing = 0;
    static constexpr int kMaxSpacing = 50;

    // interfaceName names the sheet window (the skin's "<Skin>Prefs").
    KavelSkinPrefsController(KavelSkinController* skinController, const QString& interfaceName);
    ~KavelSkinPrefsController() override;

    void setWindowController(KavelSkinController* controller);
    // Skins with values of their own load them after these.
    virtual void loadData(const KavelSkinDataPtr& skinData);

    // Actions.
    void getFontPanel();
    void changeFont() override;
    virtual void ok();
    virtual void cancel();

    QComboBox* skinPopup() const { return m_skinPopup; }
    QComboBox* buttonSizePopup() const { return m_buttonSizePopup; }
    QSlider* spacingSlider() const { return m_spacingSlider; }

protected:
    // What OK found: the skin, the tab defaults (spacing or template) or anything changed.
    struct Changes
    {
        bool skin = false;
        bool tabDefaults = false;
        bool any = false;
    };
    // OK's first steps: the chosen values go into the data; what changed.
    Changes takeValues();
    // OK's last steps in the standard order: updateSkinData and needToSave when anything
    // changed, updateTabDefaults, the sheet ends, then the document changes skins.
    virtual void finishOk(const Changes& changes);
    // The same steps with the sheet ended first, for skins that lay their window out again when
    // the skin data changes: updateTabDefaults, the sheet ends, updateSkinData and needToSave,
    // then the document changes skins.
    void finishOkAfterSheet(const Changes& changes);
    // Where a skin adds rows (the edge-panel skins' colour well).
    QFormLayout* form() const { return m_form; }

    KavelSkinDataPtr m_skinData;
    KavelSkinDataPtr m_originalSkinData;
    QString m_skinName;
    QFont m_tabViewFont;
    bool m_areChanges = false;
    bool m_fontChanged = false;
    QSizeF m_spacingSize;

private:
    QComboBox* m_skinPopup;
    QLineEdit* m_fontTextField;
    QSlider* m_spacingSlider;
    QSpinBox* m_spacingTextField;
    QComboBox* m_buttonSizePopup;
    QFormLayout* m_form;
};
