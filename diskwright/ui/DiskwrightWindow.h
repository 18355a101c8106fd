/*
 * Declares a main window that holds a reference to its controller and plain pointers to its
 * widgets, sheets and menu actions. Questions for a file or folder go through two replaceable
 * functions, so a caller can answer them without a real dialog. The preset, agreement and licence
 * windows are separate objects reached through accessors, and their pointers start out null. The
 * program builds the controller first, then this window, and calls the controller's start() only
 * after that.
 */
#pragma once

#include "DiskwrightController.h"

#include <QMainWindow>

#include <functional>
#include <optional>

// Forward declarations are enough here because the header only passes these types around as
// pointers. Code that calls into what an accessor returns must include the matching class header
// itself.
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class PresetEditorWindow;
class AgreementEditorWindow;
class LicencePromptWindow;

// Diskwright's main window with its sheets (wait, after-create, pending, force) and menus. It
// shows the controller's state and forwards every action to it.
class DiskwrightWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Asks for one folder: (parent, title, prompt, starting folder) -> the folder, or nothing.
    using FolderChooser = std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&)>;

    // The controller is kept by reference, so it must outlive the window. main() declares it
    // before the window, and locals are destroyed in reverse order, so the window goes first.
    explicit DiskwrightWindow(DiskwrightController& controller, QWidget* parent = nullptr);
    ~DiskwrightWindow() override;

    // Asks for one file: (parent, title, prompt, starting folder, name filter) -> the file, or nothing.
    using FileChooser = std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&, const QString&)>;

    // The function is taken by value and moved in, replacing whatever was set before. Do not pass
    // an empty one: calling an empty std::function throws std::bad_function_call.
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // The other windows are made when first wanted.
    PresetEditorWindow* presetEditor();
    AgreementEditorWindow* agreementEditor();
    LicencePromptWindow* licencePrompt();

    // Widgets, for tests and screenshots.
    QLineEdit* imageField() const { return m_imageField; }
    QLineEdit* volField() const { return m_volField; }
    QLineEdit* sizeField() const { return m_sizeField; }
    QComboBox* formatButton() const { return m_formatButton; }
    QComboBox* mainSelect() const { return m_mainSelect; }
    QPushButton* createButton() const { return m_cmButton; }
    QPushButton* compressButton() const { return m_ucButton; }
    QPushButton* chooseButton() const { return m_chooseButton; }
    QLabel* locationField() const { return m_locationField; }
    QLabel* report() const { return m_report; }
    QDialog* waitSheet() const { return m_waitSheet; }
    QLabel* waitInfo() const { return m_waitInfo; }
    QProgressBar* waitBar() const { return m_waitBar; }
    QPushButton* waitCancel() const { return m_waitCancel; }
    QDialog* alertWindow() const { return m_alertWindow; }
    QCheckBox* alertBox() const { return m_alertBox; }
    QDialog* pendingWindow() const { return m_pendingWindow; }
    QDialog* forceSheet() const { return m_forceSheet; }
    QLabel* forceReason() const { return m_forceReason; }
    QAction* createImageMenu() const { return m_createImageMenu; }
    QAction* presetsMenu() const { return m_presetsMenu; }
    QAction* mountImageMenu() const { return m_mountImageMenu; }
    QAction* agreementMenu() const { return m_agreementMenu; }

    void chooseLocation();
    void createImageFromFolder();
    void sendFeedback();
    void mountImage();
    // The three windows' places under their autosave names, as at quit.
    void saveWindowPlaces() const;

protected:
    // main() turns off quitting on the last closed window, so Qt does not end the application
    // merely because this window has closed.
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildSheets();
    void buildMenus();
    void showForm();
    void showState();
    void showWait();
    void showPresets();
    void showAlert(DiskwrightController::AlertKind kind, const QString& title, const QString& message,
                   DiskwrightController::AlertWindow window);

    DiskwrightController& m_controller;
    FolderChooser m_chooseFolder;
    FileChooser m_chooseFile;
    // Null means the window has not been made yet. Code that reads these members directly, rather
    // than through the accessors, has to allow for that.
    PresetEditorWindow* m_prefs = nullptr;
    AgreementEditorWindow* m_agreements = nullptr;
    LicencePromptWindow* m_licencePrompt = nullptr;

    QLineEdit* m_imageField = nullptr;
    QLineEdit* m_volField = nullptr;
    QLineEdit* m_sizeField = nullptr;
    QComboBox* m_formatButton = nullptr;
    QComboBox* m_mainSelect = nullptr;
    QPushButton* m_cmButton = nullptr;
    QPushButton* m_ucButton = nullptr;
    QPushButton* m_chooseButton = nullptr;
    QLabel* m_locationField = nullptr;
    QLabel* m_report = nullptr;

    QDialog* m_waitSheet = nullptr;
    QLabel* m_waitInfo = nullptr;
    QProgressBar* m_waitBar = nullptr;
    QPushButton* m_waitCancel = nullptr;
    QDialog* m_alertWindow = nullptr;
    QCheckBox* m_alertBox = nullptr;
    QLabel* m_alertText = nullptr;
    QDialog* m_pendingWindow = nullptr;
    QDialog* m_forceSheet = nullptr;
    QLabel* m_forceReason = nullptr;

    QAction* m_createImageMenu = nullptr;
    QAction* m_presetsMenu = nullptr;
    QAction* m_mountImageMenu = nullptr;
    QAction* m_agreementMenu = nullptr;
    // A default QRect has zero width and height, so isNull() holds until a place is stored here.
    QRect m_placeBeforePrompt;
    // A default Connection tests false. Keeping the handle lets exactly this connection be cut
    // with QObject::disconnect, leaving other connections between the same objects alone.
    QMetaObject::Connection m_agreementsWanted;
    QMetaObject::Connection m_agreementsAlert;
};
