#pragma once

#include "KavelPrefsSheet.h"
#include "KavelViewData.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QStringList>

class ColorWell;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The tab sheet: label, notes, background colour or pattern, the default font and click sound
// of the tab's buttons, and resetting every button. It works on the tab's live data: colours and
// patterns show at once (and Cancel puts the old one back); the rest is written on OK.
class KavelTabPrefsController : public KavelPrefsSheet
{
    Q_OBJECT
public:
    // interfaceName names the sheet window (the skin's "<Skin>ViewPrefs").
    KavelTabPrefsController(KavelSkinController* skinController, QObject* tabController, const QString& interfaceName);
    ~KavelTabPrefsController() override;

    void loadData(const KavelViewDataPtr& tabData);

    // Actions.
    void getColorPanel();
    void setTabColor();
    void getPatternSelectionPanel();
    void setClickSound();
    void playClickSound();
    void getFontPanel();
    void changeFont() override;
    void setButtonsToDefault();
    void ok();
    void cancel();

    // Writes label, notes, font and sound into the tab; true when anything changed.
    bool areThereChanges();

    KavelViewDataPtr getTabData() const { return m_tabData; }
    ColorWell* colorWell() const { return m_tabColorWell; }

protected:
    // The picture files a pattern may come from.
    virtual QStringList patternFileTypes() const;
    // The colour panel is set up as the sheet is loaded (the standard skin), or only when asked.
    virtual bool setsUpColorPanelAtLoad() const { return false; }

private:
    void setUpColorPanel();
    void showBackground();

    QPointer<QObject> m_tabController;
    KavelViewDataPtr m_tabData;
    KavelViewDataPtr m_originalTabData;
    QLineEdit* m_tabLabelTextField;
    ColorWell* m_tabColorWell;
    QPlainTextEdit* m_notesTextArea;
    QLineEdit* m_defaultFontTextField;
    QComboBox* m_soundPopup;
    ArchivedSound m_newSound;
    bool m_isANewSound = false;
    bool m_isANewFont = false;
    bool m_reset = false;
    bool m_backgroundChanged = false;
    QColor m_originalColor;
    QImage m_originalPattern;
    QString m_originalColorPath;
};
