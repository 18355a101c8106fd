/*
 * Holds the program's state without widgets: user actions change members, and signals tell the
 * windows to read them again. start() fills presets, agreement sets and the save folder from
 * UserDefaults; changes are stored as they happen, and saveSettings() writes presets and sets
 * again at quit. Tool steps go through one StepRunner, while beginWait(), the progress functions
 * and closeWaitSheet() keep what the wait sheet shows. m_edited stands for a pending image and
 * blocks closing until pendingQuit() or sessionReset() clears it.
 */
#include "DiskwrightController.h"

#include "Bundle.h"
#include "Formatters.h"
#include "NotificationCenter.h"
#include "ToolRunner.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kFirstRun = QStringLiteral("firstrun");
const QString kDefaultDir = QStringLiteral("defaultDir");
const QString kShowAlert = QStringLiteral("showAlert");
const QString kDefaultsSettings = QStringLiteral("defaultsSettings");
const QString kAgreeSets = QStringLiteral("agreesets");
const QString kVersion = QStringLiteral("version");
const QString kFeedbackAddress = QStringLiteral("diskwright-feedback@example.org");

} // namespace

DiskwrightController::DiskwrightController(StepRunner& runner, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
    , m_formatTitle(QStringLiteral(".dmg"))
    , m_prefsFormat(formatTitles().first())
{
    // This tool comes from the application's own bundle; the others keep the absolute system paths
    // set as defaults in Tools.
    m_tools.diskimage = Bundle::mainBundle().builtInPlugInsPath() + QStringLiteral("/diskimage");
    m_temporaryBase = QDir::tempPath();
    m_prefsAddTitle = text(QStringLiteral("Add"));
    // Saved sets are kept as soon as they change, not only at quit.
    connect(&m_agreementEditor, &AgreementEditor::changed, this, &DiskwrightController::storeAgreementSets);
    // The editor hands over the sets it wants kept and learns at once whether the settings took
    // them. On refusal m_storedSets stays as it was, so it keeps describing what was last stored.
    m_agreementEditor.setSetsStore([this](const QVariantList& sets, QString* why) {
        QString refusal;
        if (!UserDefaults::standard().setObject(kAgreeSets, sets, &refusal)) {
            *why = text(QStringLiteral("The settings file cannot hold it: %1.")).arg(refusal);
            return false;
        }
        // Recording the stored value here lets storeAgreementSets() skip a second write once the
        // table holds the same rows.
        m_storedSets = sets;
        return true;
    });
}

DiskwrightController::~DiskwrightController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    removeTemporaryFolder();
}

// mainSelectAction() accepts a preset's format only if it is in this list, and the first entry is
// the preset editor's initial format.
const QStringList& DiskwrightController::formatTitles()
{
    static const QStringList titles = {QStringLiteral(".img"), QStringLiteral(".img-RW"), QStringLiteral(".dmg-RW"),
                                       QStringLiteral(".dmg"), QStringLiteral(".dmg.gz")};
    return titles;
}

QString DiskwrightController::text(const QString& english)
{
    return Bundle::mainBundle().localizedString(english, QString());
}

void DiskwrightController::setDelays(int enableButtonMs, int folderFinishMs)
{
    m_enableButtonMs = enableButtonMs;
    m_folderFinishMs = folderFinishMs;
}

// Makes the private folder on first use and again if it has vanished since. Returns an empty
// string when it cannot be made, so callers have to check.
QString DiskwrightController::temporaryFolder()
{
    if (m_temporaryFolder.isEmpty() || !QFileInfo(m_temporaryFolder).isDir()) {
        // mkdtemp() replaces the six X characters in place and creates the folder with mode 0700,
        // so the pattern afterwards holds the real name. It needs a writable buffer, hence the
        // QByteArray.
        QByteArray pattern = QFile::encodeName(m_temporaryBase + QStringLiteral("/diskwright-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            m_temporaryFolder = QFile::decodeName(pattern);
        else
            m_temporaryFolder.clear();
    }
    return m_temporaryFolder;
}

// Only an empty folder goes: an image left there for the user (a failed run's, a move that
// failed) stays where the alert said it is.
void DiskwrightController::removeTemporaryFolder()
{
    // rmdir() refuses a folder with contents. The name is then kept, and temporaryFolder() goes on
    // using the same folder.
    if (!m_temporaryFolder.isEmpty() && QDir().rmdir(m_temporaryFolder))
        m_temporaryFolder.clear();
}

// ---- start and quit ----

bool DiskwrightController::start()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Sets are loaded on a first start too, and m_storedSets begins equal to them so that an
    // unrelated editor change causes no write.
    m_agreeSetsDataSource.putData(defaults.arrayForKey(kAgreeSets));
    m_storedSets = m_agreeSetsDataSource.rows();
    // The flag is true once a first start has been recorded; the else branch records it together
    // with the defaults.
    if (defaults.boolForKey(kFirstRun)) {
        m_saveDir = defaults.stringForKey(kDefaultDir);
        if (m_saveDir.isEmpty())
            m_saveDir = QDir::homePath() + QStringLiteral("/Documents");
        m_showAlert = defaults.boolForKey(kShowAlert);
        const QVariantList stored = defaults.arrayForKey(kDefaultsSettings);
        // The stored value must be a pair: the names in order, then the map from name to preset.
        // Anything else leaves the presets empty.
        if (stored.size() == 2 && stored[0].metaType().id() == QMetaType::QVariantList
            && stored[1].metaType().id() == QMetaType::QVariantMap) {
            m_dict = stored[1].toMap();
            // Names that are not strings, lack a preset or repeat are dropped. Names A, B, A with
            // a map holding just A give the list A, so each listed name has an entry in m_dict.
            for (const QVariant& name : stored[0].toList())
                if (name.metaType().id() == QMetaType::QString && m_dict.contains(name.toString()) && !m_list.contains(name.toString()))
                    m_list.append(name.toString());
        }
    } else {
        m_saveDir = QDir::homePath() + QStringLiteral("/Documents");
        UserDefaults::Batch batch(defaults);
        defaults.setObject(kDefaultDir, m_saveDir);
        defaults.setBool(kFirstRun, true);
        defaults.setBool(kShowAlert, m_showAlert);
    }
    m_inputsEnabled = true;
    m_ucEnabled = false;
    emit presetsChanged();
    emit formChanged();
    emit stateChanged();
    // Checked after the signals, so the windows already show the loaded state when the alert
    // appears. The version is not written on this path.
    if (!QFileInfo(m_temporaryBase).isDir()) {
        alert(AlertKind::Critical, text(QStringLiteral("%1 directory cannot be found.")).arg(m_temporaryBase), QString());
        return false;
    }
    defaults.setObject(kVersion, QStringLiteral("105"));
    return true;
}

// Quitting asks the same question as closing the window, and settings are saved just when the
// answer is yes.
bool DiskwrightController::shouldTerminate()
{
    if (!windowShouldClose())
        return false;
    saveSettings();
    return true;
}

bool DiskwrightController::windowShouldClose()
{
    if (!m_edited)
        return true;
    emit beepRequested();
    emit pendingSheetRequested();
    return false;
}

void DiskwrightController::saveSettings()
{
    UserDefaults::Batch batch(UserDefaults::standard());
    storePresets();
    m_storedSets = m_agreeSetsDataSource.rows();
    // Written without the comparison made in storeAgreementSets(), so quitting stores the sets
    // even if they look unchanged.
    UserDefaults::standard().setObject(kAgreeSets, m_storedSets);
}

bool DiskwrightController::storePresets(QString* refusal)
{
    // The map sorts its keys, so the user's order survives only in this separate list. It is a
    // QVariantList because start() checks for that type.
    QVariantList names;
    for (const QString& name : m_list)
        names.append(name);
    return UserDefaults::standard().setObject(kDefaultsSettings, QVariantList{names, m_dict}, refusal);
}

void DiskwrightController::storeAgreementSets()
{
    // The editor's changed() signal is connected here whatever the change was; comparing rows
    // keeps changes that leave the sets alone from writing settings.
    if (m_agreeSetsDataSource.rows() == m_storedSets)
        return;
    m_storedSets = m_agreeSetsDataSource.rows();
    UserDefaults::standard().setObject(kAgreeSets, m_storedSets);
}

// Clearing m_edited first matters: windowShouldClose() would otherwise refuse the quit requested
// here.
void DiskwrightController::pendingQuit()
{
    m_edited = false;
    emit stateChanged();
    emit quitRequested();
}

void DiskwrightController::noAlert(bool checked)
{
    // The checkbox means "do not show again", the reverse of the stored setting.
    m_showAlert = !checked;
    UserDefaults::standard().setBool(kShowAlert, m_showAlert);
    emit stateChanged();
}

void DiskwrightController::enableButton()
{
    m_ucEnabled = true;
    emit stateChanged();
}

QString DiskwrightController::feedbackLink() const
{
    return QStringLiteral("mailto:") + kFeedbackAddress + QStringLiteral("?Subject=Diskwright%20Feedback");
}

void DiskwrightController::chooseLocation(const QString& folder)
{
    // An empty path leaves the current folder in place.
    if (folder.isEmpty())
        return;
    m_saveDir = folder;
    UserDefaults::standard().setObject(kDefaultDir, m_saveDir);
    emit formChanged();
}

// ---- main window fields ----

void DiskwrightController::editImageField(const QString& value)
{
    m_imageField = value;
    // Index 0 means no preset, since the fields no longer match the chosen one.
    m_mainSelect = 0;
    emit formChanged();
}

void DiskwrightController::editVolField(const QString& value)
{
    m_volField = value;
    m_mainSelect = 0;
    emit formChanged();
}

void DiskwrightController::editSizeField(const QString& value)
{
    m_sizeField = value;
    m_mainSelect = 0;
    emit formChanged();
}

void DiskwrightController::formatAction(const QString& title)
{
    m_formatTitle = title;
    m_mainSelect = 0;
    emit formChanged();
}

void DiskwrightController::mainSelectAction(int index)
{
    m_mainSelect = index;
    // Presets start at index 1, so index 3 reads m_list.at(2). Index 0 or one past the end leaves
    // the fields as they are.
    if (index > 0 && index <= m_list.size()) {
        // A preset holds image name, volume name, size and format, in that order. value() gives an
        // empty variant for a missing entry, so a short list yields blanks instead of an
        // out-of-range access.
        const QVariantList preset = m_dict.value(m_list.at(index - 1)).toList();
        // Members are set directly because the edit functions would put m_mainSelect back to 0.
        m_volField = preset.value(1).toString();
        m_sizeField = IntegerFormatter::stringForObjectValue(preset.value(2).toDouble());
        m_imageField = preset.value(0).toString();
        const QString format = preset.value(3).toString();
        // An unknown format title is ignored and the current one stays.
        if (formatTitles().contains(format))
            m_formatTitle = format;
    }
    emit formChanged();
    emit selectImageFieldRequested();
}

// ---- the wait sheet and alerts ----

StepResult DiskwrightController::runStep(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return m_runner.run(program, arguments, workingFolder);
}

// Cancel is offered from 0 percent until the run returns; -1 then tells the sheet that no step is
// reporting progress.
StepResult DiskwrightController::runCancellableStep(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    setWaitProgress(0, true);
    const StepResult result = m_runner.runWatched(program, arguments, workingFolder, [this](int percent) {
        setWaitProgress(percent, true);
    });
    setWaitProgress(-1, false);
    return result;
}

void DiskwrightController::setWaitProgress(int percent, bool cancellable)
{
    // Repeated reports of the same percentage are dropped, which spares the windows needless
    // redraws.
    if (percent == m_waitPercent && cancellable == m_waitCancellable)
        return;
    m_waitPercent = percent;
    m_waitCancellable = cancellable;
    emit waitChanged();
}

void DiskwrightController::cancelWait()
{
    // Outside a cancellable step a late click does nothing. Otherwise both the runner's step and a
    // separate mount run, if one exists, are told to stop.
    if (!m_waitCancellable)
        return;
    m_runner.cancel();
    if (m_mountRun)
        m_mountRun->cancel();
}

// maximum is the total that incrementWait() counts towards from 0; with a maximum of 4, one
// default increment shows a quarter.
void DiskwrightController::beginWait(double maximum)
{
    m_waitInfo = text(QStringLiteral("Please wait…"));
    m_waitVisible = true;
    m_waitDeterminate = true;
    m_waitMaximum = maximum;
    m_waitValue = 0;
    emit waitChanged();
}

void DiskwrightController::setWaitInfo(const QString& status)
{
    m_waitInfo = text(status);
    emit waitChanged();
}

void DiskwrightController::incrementWait(double by)
{
    m_waitValue += by;
    emit waitChanged();
}

void DiskwrightController::closeWaitSheet()
{
    // Percent and cancel state are reset as well, so a later cancelWait() is ignored and the next
    // sheet starts without old progress.
    m_waitVisible = false;
    m_waitPercent = -1;
    m_waitCancellable = false;
    m_waitValue = 0;
    m_waitDeterminate = false;
    emit waitChanged();
}

void DiskwrightController::alert(AlertKind kind, const QString& title, const QString& message, AlertWindow window)
{
    emit alertRequested(kind, title, message, window);
}

void DiskwrightController::setInputsEnabled(bool enabled)
{
    m_inputsEnabled = enabled;
    emit stateChanged();
}

// Returns the window to its idle state after an image is done with or given up. The fields and the
// chosen preset stay.
void DiskwrightController::sessionReset()
{
    m_diskPending = false;
    m_edited = false;
    m_inputsEnabled = true;
    m_ucEnabled = false;
    m_finishing = false;
    emit stateChanged();
    // Comes after the state is cleared; a folder that still holds an image is left in place.
    removeTemporaryFolder();
}

const QString& DiskwrightController::didMountNotification()
{
    // Announced when a volume of ours appears, as the workspace announced mounts.
    static const QString name = QStringLiteral("DiskwrightDidMountNotification");
    return name;
}

// Why a size field's text was refused, with the way the user's locale writes one.
QString DiskwrightController::unreadableSize(const QString& size)
{
    // Both values go into one arg() call, so a "%2" typed by the user is shown as typed and not
    // replaced by the example.
    return text(QStringLiteral("\u201c%1\u201d is not a size in megabytes. Write it with digits and your decimal separator, as in %2."))
        .arg(size, IntegerFormatter::example());
}
