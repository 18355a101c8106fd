#pragma once

#include "AgreementEditor.h"
#include "DataSource.h"
#include "StepRunner.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QTimer;
class ToolRun;

// Diskwright's one controller, without widgets: the main window's fields, the presets and their
// editor, the wait sheet's state, and the steps that create, finish and fill an image. Windows
// show this state, forward the user's actions here and show the sheets and alerts it asks for.
class DiskwrightController : public QObject
{
    Q_OBJECT
public:
    enum class AlertKind { Informational, Caution, Critical };
    enum class AlertWindow { Main, Prefs, Agreements };

    // Where the tools are; tests point them anywhere.
    struct Tools
    {
        QString diskimage;
        QString sync = QStringLiteral("/bin/sync");
        QString rm = QStringLiteral("/bin/rm");
        QString gzip = QStringLiteral("/usr/bin/gzip");
        QString mv = QStringLiteral("/bin/mv");
    };

    explicit DiskwrightController(StepRunner& runner, QObject* parent = nullptr);
    ~DiskwrightController() override;

    static const QStringList& formatTitles();
    static QString text(const QString& english);

    void setTools(const Tools& tools) { m_tools = tools; }
    const Tools& tools() const { return m_tools; }
    // The pauses before Unmount & Compress is enabled (window run) and before a folder run's
    // finishing starts, in milliseconds.
    void setDelays(int enableButtonMs, int folderFinishMs);
    // Where temporary images are made: a private folder (0700) made on first use inside base.
    void setTemporaryBase(const QString& base) { m_temporaryBase = base; }
    QString temporaryFolder();

    // Start: settings, presets and first-start values. False when no temporary folder exists,
    // after asking for the alert; the application then ends.
    bool start();
    // Quit and close: false (after the pending sheet is asked for) while an image is pending.
    bool shouldTerminate();
    bool windowShouldClose();
    void saveSettings();

    // Main window fields. Editing a field leaves the chosen preset.
    QString imageField() const { return m_imageField; }
    QString volField() const { return m_volField; }
    QString sizeField() const { return m_sizeField; }
    QString formatTitle() const { return m_formatTitle; }
    QString report() const { return m_report; }
    QString saveDir() const { return m_saveDir; }
    int mainSelect() const { return m_mainSelect; }
    void editImageField(const QString& text);
    void editVolField(const QString& text);
    void editSizeField(const QString& text);
    void formatAction(const QString& title);
    void mainSelectAction(int index);
    void chooseLocation(const QString& folder);

    bool inputsEnabled() const { return m_inputsEnabled; }
    bool ucEnabled() const { return m_ucEnabled; }
    bool edited() const { return m_edited; }
    bool showAlert() const { return m_showAlert; }
    bool diskPending() const { return m_diskPending; }
    bool folderMenuEnabled() const { return !m_edited; }
    // Why the last unmount failed, as the tool said it; empty when it gave no reason.
    QString forceReason() const { return m_forceReason; }
    QString imagename() const { return m_imagename; }
    QString tempname() const { return m_tempname; }
    QString disk() const { return m_disk; }
    QString globalPath() const { return m_globalPath; }

    // Presets: names in order and name -> [image name, volume name, size, format title].
    QStringList presetNames() const { return m_list; }
    QVariantMap presets() const { return m_dict; }

    // The wait sheet.
    bool waitVisible() const { return m_waitVisible; }
    QString waitInfo() const { return m_waitInfo; }
    double waitValue() const { return m_waitValue; }
    double waitMaximum() const { return m_waitMaximum; }
    bool waitDeterminate() const { return m_waitDeterminate; }
    // The running step's own progress, 0 to 100, while a step that reports it runs; -1 otherwise.
    int waitPercent() const { return m_waitPercent; }
    // Verifying and attaching an image may be stopped by the user.
    bool waitCancellable() const { return m_waitCancellable; }
    void cancelWait();

    // Preset editor.
    QString imageDefault() const { return m_imageDefault; }
    QString volDefault() const { return m_volDefault; }
    QString sizeDefault() const { return m_sizeDefault; }
    QString prefsSetting() const { return m_prefsSetting; }
    QString prefsFormat() const { return m_prefsFormat; }
    int prefsSelect() const { return m_prefsSelect; }
    bool prefsAddEnabled() const { return m_prefsAddEnabled; }
    bool prefsDeleteEnabled() const { return m_prefsDeleteEnabled; }
    QString prefsAddTitle() const { return m_prefsAddTitle; }
    void openPrefs();
    void prefsSelectAction(int index);
    void editImageDefault(const QString& text);
    void editVolDefault(const QString& text);
    void editSizeDefault(const QString& text);
    void editPrefsSetting(const QString& text);
    void prefsFormatAction(const QString& title);
    void checkButtons();
    void prefsAdd();
    void prefsDelete();

    DataSource& agreeDataSource() { return m_agreeDataSource; }
    DataSource& agreeSetsDataSource() { return m_agreeSetsDataSource; }
    AgreementEditor& agreementEditor() { return m_agreementEditor; }
    // Writes the listed agreements' resources beside the image (its resource companion). False with
    // the reason, naming the language, when a text cannot be written; the agreements that can are
    // written all the same.
    bool startAgreement(const QString& imagePath, QString* error = nullptr);

    // Mounting. mountImage takes the file chosen in the Mount Image panel; openFile an image the
    // desktop asked us to open (always true). One licence prompt can wait at a time.
    void mountImage(const QString& path);
    bool openFile(const QString& path);
    void finishLaunching() { m_alreadyOpen = true; }
    bool mountEnabled() const { return !m_mountRun && !busy(); }
    // A run of tools is going (creating, finishing, mounting, a folder run from start to end). An
    // image asked to be opened meanwhile is refused with a message, never run in its middle.
    bool busy() const { return m_busy > 0 || m_folderRunning; }
    bool licencePromptVisible() const { return m_licencePromptVisible; }
    QString licenceText() const { return m_licenceText; }
    // The answers' names as the agreement's resources give them for the language shown.
    QString licenceAgreeName() const { return m_licenceAgreeName; }
    QString licenceDisagreeName() const { return m_licenceDisagreeName; }
    void agreementAgree();
    void agreementDisagree();

    // The work.
    void createAndMount(bool folderRun = false);
    void unmountAndCompress(bool folderRun = false);
    void dismissForce();
    void forceEject();
    void forceAbort();
    void createImageFromFolder(const QString& folder);
    void copyFiles();
    void enableButton();
    void noAlert(bool checked);
    void pendingQuit();
    QString feedbackLink() const;

    // Megabytes for a folder: its bytes (64-bit) / 1000000 + 1, at least 4.
    static double getPathSize(const QString& path);
    // The mount point of the attached image, from the tool's registry; empty when none.
    QString getDiskName() const;
    // The device line the attach step printed, accepted only when the registry holds that device
    // for the image; empty otherwise.
    static QString deviceFromOutput(const QByteArray& output, const QString& image);
    // "Size: …\nSavings: …%" from the conversion's output, read in the C locale.
    static QString sizeReport(const QByteArray& output);

signals:
    void formChanged();
    void stateChanged();
    void waitChanged();
    void prefsChanged();
    void presetsChanged();
    void alertRequested(DiskwrightController::AlertKind kind, const QString& title, const QString& message,
                        DiskwrightController::AlertWindow window);
    void afterCreateAlertRequested();
    void forceSheetRequested();
    void pendingSheetRequested();
    void beepRequested();
    void quitRequested();
    // The licence prompt window shows licenceText() and the main window closes; then the reverse.
    void licencePromptRequested();
    void licencePromptClosed();
    // Text selection requests for the windows.
    void selectImageFieldRequested();
    void selectPrefsSettingRequested();

private:
    static const QString& didMountNotification();
    static QString unreadableSize(const QString& size);

    // Marks a run of tools for its lifetime.
    struct Busy
    {
        explicit Busy(DiskwrightController& controller) : c(controller)
        {
            if (c.m_busy++ == 0)
                emit c.stateChanged();
        }
        ~Busy()
        {
            if (--c.m_busy == 0)
                emit c.stateChanged();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        DiskwrightController& c;
    };
    enum class Step { Normal, Failed };
    StepResult runStep(const QString& program, const QStringList& arguments, const QString& workingFolder);
    // A step the wait sheet shows with its progress and a Cancel button.
    StepResult runCancellableStep(const QString& program, const QStringList& arguments, const QString& workingFolder);
    void setWaitProgress(int percent, bool cancellable);
    void watchProgress(ToolRun* run);
    void removeTemporaryFolder();
    void beginWait(double maximum);
    void setWaitInfo(const QString& status);
    void incrementWait(double by = 1.0);
    void closeWaitSheet();
    void alert(AlertKind kind, const QString& title, const QString& message, AlertWindow window = AlertWindow::Main);
    void setInputsEnabled(bool enabled);
    void sessionReset();
    void endFolderRun();
    // False, with the reason in refusal, when the settings file could not hold the presets.
    bool storePresets(QString* refusal = nullptr);
    void storeAgreementSets();
    // Removes a leftover "._name" companion of an image about to be written; false when one stays.
    bool removeStaleCompanion(const QString& imagePath);
    QString chooseTempName(const QString& extension);
    bool isAttached(const QString& device) const;
    void addPresetItem(const QString& name);
    void writeAgreements(const QString& imagePath, bool flattenAround);
    std::optional<QString> decompress(const QString& path);
    // Verifies the image, then mounts it; false when an alert was shown.
    bool verifyAndMount(const QString& path, const QString& workingFolder, const QString& shownPath);
    bool mountStep(const QString& path);
    void answerLicence(const QByteArray& answer, bool checkStatus);

    StepRunner& m_runner;
    Tools m_tools;
    int m_enableButtonMs = 2000;
    int m_folderFinishMs = 5000;
    QString m_temporaryBase;
    QString m_temporaryFolder;

    QString m_imageField;
    QString m_volField;
    QString m_sizeField;
    QString m_formatTitle;
    QString m_report;
    QString m_saveDir;
    int m_mainSelect = 0;

    bool m_inputsEnabled = true;
    bool m_ucEnabled = false;
    bool m_edited = false;
    bool m_showAlert = true;
    bool m_diskPending = false;
    bool m_finishing = false;
    QString m_imagename;
    QString m_tempname;
    QString m_disk;
    QString m_globalPath;
    bool m_observingMounts = false;
    QString m_forceReason;
    int m_busy = 0;
    bool m_folderRunning = false;
    QVariantList m_storedSets;

    QStringList m_list;
    QVariantMap m_dict;

    bool m_waitVisible = false;
    QString m_waitInfo;
    double m_waitValue = 0;
    double m_waitMaximum = 0;
    bool m_waitDeterminate = false;
    int m_waitPercent = -1;
    bool m_waitCancellable = false;

    QString m_imageDefault;
    QString m_volDefault;
    QString m_sizeDefault;
    QString m_prefsSetting;
    QString m_prefsFormat;
    int m_prefsSelect = 0;
    bool m_prefsAddEnabled = true;
    bool m_prefsDeleteEnabled = false;
    QString m_prefsAddTitle;

    DataSource m_agreeDataSource;
    DataSource m_agreeSetsDataSource;
    AgreementEditor m_agreementEditor{m_agreeDataSource, m_agreeSetsDataSource};
    QString m_agreementError;

    bool m_alreadyOpen = false;
    std::unique_ptr<ToolRun> m_mountRun;
    bool m_licencePromptVisible = false;
    QString m_licenceText;
    QString m_licenceAgreeName;
    QString m_licenceDisagreeName;
    QString m_compressedOriginal; // a .dmg.gz kept until its decompressed copy verified
};
