#pragma once

#include "KavelItemData.h"
#include "KavelPrefsSheet.h"
#include "KavelViewData.h"

#include <QImage>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The item sheet: label, notes, icon, label font, click sound and, for files, the application
// that opens them, of one dock item. It edits the dragged copy of the item; OK with changes hands
// the copy to the tab's view controller, which replaces the tab's item of the same link.
class KavelItemPrefsController : public KavelPrefsSheet
{
    Q_OBJECT
public:
    // interfaceName names the sheet window (the skin's "<Skin>ItemPrefs").
    KavelItemPrefsController(KavelSkinController* skinController, QObject* viewController,
                             const KavelViewDataPtr& viewData, const QString& interfaceName);
    ~KavelItemPrefsController() override;

    void loadData(const KavelItemDataPtr& item);

    // Actions.
    void setIcon();
    void setDefaultIcon();
    void setClickSound();
    void playClickSound();
    void getFontPanel();
    void changeFont() override;
    void setAppLauncher();
    void resetToDefaults();
    void ok();
    void cancel();

    // Writes the sheet into the item; true when anything changed.
    bool areThereChanges();
    // The icon an item shows when it has none of its own.
    QImage defaultIcon() const;

    KavelItemDataPtr getButtonData() const { return m_buttonData; }
    QLabel* iconViewer() const { return m_fileIconViewer; }

protected:
    // The opening application as the sheet shows it: the whole path (the standard skin shows
    // the last component).
    virtual QString appText(const QString& path) const { return path; }

private:
    void showIcon(const QImage& image);

    QLineEdit* m_fileLabelTextField;
    QLabel* m_typeTextField;
    QLabel* m_fileIconViewer;
    QPlainTextEdit* m_fileNotesTextArea;
    QLineEdit* m_fontDisplayTextField;
    QLineEdit* m_launchAppTextField;
    QPointer<QObject> m_viewController;
    KavelItemDataPtr m_buttonData;
    KavelItemDataPtr m_originalButtonData;
    KavelViewDataPtr m_viewData;
    QPushButton* m_setAppButton;
    ArchivedSound m_newSound;
    QComboBox* m_soundPopup;
    QImage m_newIcon;
    QImage m_shownIcon;
    bool m_isANewSound = false;
    bool m_isACustomIcon = false;
    bool m_isANewIcon = false;
    bool m_isANewFont = false;
    bool m_isANewLauncherAppSet = false;
    QLabel* m_pathTextField;
    bool m_reset = false;
    QString m_launchAppPath;
};
