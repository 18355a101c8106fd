#pragma once

#include "KavelNotifications.h"

#include <QObject>
#include <QPointer>
#include <QString>

class KavelController;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QWidget;

// The preferences panel of KavelDock and the tooltip menu item. The panel shows one pane at a
// time: information, the maker's web pages, autosave ("KLAutoSave", "KLSaveTimeCheck", announced
// with "ToggleAutosave"), skin management (install from ~/Library/KavelDock/Skins, move installed
// skins back) and one custom pane slot. Main thread only.
class KavelPrefsController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kAutoSave = QStringLiteral("KLAutoSave");
    static inline const QString kSaveTimeCheck = QStringLiteral("KLSaveTimeCheck");
    static inline const QString kShowTooltips = QStringLiteral("KLShowTooltips");
    static inline const QString& kToggleAutosave = KavelNotifications::ToggleAutosave;
    static inline const QString& kToggleTooltips = KavelNotifications::ToggleTooltips;
    static inline const QString kContactPage = QStringLiteral("KLContactPage");
    static inline const QString kProductPage = QStringLiteral("KLProductPage");
    // The slider's last tick, which means "off".
    static constexpr int kOff = 121;

    explicit KavelPrefsController(KavelController& controller, QObject* parent = nullptr);
    ~KavelPrefsController() override;

    QWidget* panel() const;
    // The pane the panel shows now.
    QWidget* currentPane() const;
    QWidget* infoView() const { return m_infoView; }
    QWidget* bugView() const { return m_bugView; }
    QWidget* autosaveView() const { return m_autosaveView; }
    QWidget* skinView() const { return m_skinView; }

    QCheckBox* autosaveCheckbox() const { return m_autosaveCheckbox; }
    QLineEdit* timeCheckTextField() const { return m_timeCheckTextField; }
    QSlider* timeCheckSlider() const { return m_timeCheckSlider; }
    bool autosaveOn() const { return m_autosaveOn; }
    QListWidget* skinManagementTable() const { return m_skinTable; }
    QPushButton* skinDeleteButton() const { return m_skinDeleteButton; }
    QAbstractButton* customLabelButton() const;

    // Installs the custom pane and names its pane button.
    void setCustomView(QWidget* view, const QString& label);

    // Hands the address to the desktop; 0 when it was opened, -1 when not.
    int launchURL(const QString& address);

public slots:
    void loadPreferences();
    void openPreferences();
    void loadInfo();
    void loadBugs();
    void loadSkinManager();
    void loadCustom();
    void loadAutosave();
    void setSaveCheckbox();
    void setAutoTimer();
    void setSaveTextField();
    void toggleToolTips(QAction* item);
    // Escape: the panel closes; a minutes value typed but not entered is dropped.
    void closePreferences();
    void getWeb();
    void reportABug();
    void downloadNewVersion();
    void selectSkinToDelete();
    void addSkin();
    void deleteSkin();

private:
    void buildPanel();
    void showPane(QWidget* pane, QAbstractButton* button);
    void switchOff(bool setSlider);
    void reloadSkinTable();
    void post();

    KavelController& m_controller;
    QPointer<QWidget> m_panel;
    QStackedWidget* m_prefsView = nullptr;
    QButtonGroup* m_buttonMatrix = nullptr;
    QWidget* m_listView = nullptr;
    QWidget* m_infoView = nullptr;
    QWidget* m_bugView = nullptr;
    QWidget* m_autosaveView = nullptr;
    QWidget* m_skinView = nullptr;
    QPointer<QWidget> m_currentCustomView;
    QCheckBox* m_autosaveCheckbox = nullptr;
    QLineEdit* m_timeCheckTextField = nullptr;
    QSlider* m_timeCheckSlider = nullptr;
    bool m_autosaveOn = false;
    QListWidget* m_skinTable = nullptr;
    QPushButton* m_skinDeleteButton = nullptr;
};
