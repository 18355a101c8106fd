#include "DiskwrightController.h"

#include "AppleDouble.h"
#include "AtomicFile.h"
#include "Bundle.h"
#include "Formatters.h"
#include "HfsVolume.h"
#include "ImageRegistry.h"
#include "NotificationCenter.h"
#include "ToolRunner.h"
#include "UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <sys/stat.h>

namespace {

const QString kFirstRun = QStringLiteral("firstrun");
const QString kDefaultDir = QStringLiteral("defaultDir");
const QString kShowAlert = QStringLiteral("showAlert");
const QString kDefaultsSettings = QStringLiteral("defaultsSettings");
const QString kAgreeSets = QStringLiteral("agreesets");
const QString kVersion = QStringLiteral("version");
// Announced when a volume of ours appears, as the workspace announced mounts.
const QString kDidMount = QStringLiteral("DiskwrightDidMountNotification");
const QString kFeedbackAddress = QStringLiteral("diskwright-feedback@example.org");

bool isRwFormat(const QString& title)
{
    return title == QLatin1String(".img-RW") || title == QLatin1String(".dmg-RW");
}

QString conversionFormat(const QString& title)
{
    if (title == QLatin1String(".img"))
        return QStringLiteral("ROCo");
    if (title == QLatin1String(".img-RW"))
        return QStringLiteral("RdWr");
    if (title == QLatin1String(".dmg-RW"))
        return QStringLiteral("UDRW");
    return QStringLiteral("UDCO");
}

QString temporaryExtension(const QString& title)
{
    return title == QLatin1String(".img") || title == QLatin1String(".img-RW") ? QStringLiteral(".img") : QStringLiteral(".dmg");
}

// The number after the first marker, read in the C locale; 0 when there is none.
double numberAfter(const QString& text, const QString& marker)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch match = number.match(text.mid(at + marker.size()).trimmed());
    return match.hasMatch() ? QLocale::c().toDouble(match.captured(0)) : 0.0;
}

// Left out of an image made from a folder or disk: the old system's own bookkeeping.
const QStringList& copySkipped()
{
    static const QStringList names = {QStringLiteral(".Trashes"), QStringLiteral("Desktop DB"), QStringLiteral("Desktop DF")};
    return names;
}

bool copyTree(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return false;
    if (info.isDir()) {
        if (!QDir().mkdir(destination))
            return false;
        bool ok = true;
        const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries)
            ok = copyTree(entry.filePath(), destination + QLatin1Char('/') + entry.fileName()) && ok;
        return ok;
    }
    return info.isFile() && AtomicFile::copyFile(source, destination);
}

// Why a size field's text was refused, with the way the user's locale writes one.
QString unreadableSize(const QString& size)
{
    return DiskwrightController::text(QStringLiteral("\u201c%1\u201d is not a size in megabytes. Write it with digits and your decimal separator, as in %2."))
        .arg(size, IntegerFormatter::example());
}

} // namespace

DiskwrightController::DiskwrightController(StepRunner& runner, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
    , m_formatTitle(QStringLiteral(".dmg"))
    , m_prefsFormat(formatTitles().first())
{
    m_tools.diskimage = Bundle::mainBundle().builtInPlugInsPath() + QStringLiteral("/diskimage");
    m_temporaryBase = QDir::tempPath();
    m_prefsAddTitle = text(QStringLiteral("Add"));
    // Saved sets are kept as soon as they change, not only at quit.
    connect(&m_agreementEditor, &AgreementEditor::changed, this, &DiskwrightController::storeAgreementSets);
    m_agreementEditor.setSetsStore([this](const QVariantList& sets, QString* why) {
        QString refusal;
        if (!UserDefaults::standard().setObject(kAgreeSets, sets, &refusal)) {
            *why = text(QStringLiteral("The settings file cannot hold it: %1.")).arg(refusal);
            return false;
        }
        m_storedSets = sets;
        return true;
    });
}

DiskwrightController::~DiskwrightController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    removeTemporaryFolder();
}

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

QString DiskwrightController::temporaryFolder()
{
    if (m_temporaryFolder.isEmpty() || !QFileInfo(m_temporaryFolder).isDir()) {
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
    if (!m_temporaryFolder.isEmpty() && QDir().rmdir(m_temporaryFolder))
        m_temporaryFolder.clear();
}

// ---- start and quit ----

bool DiskwrightController::start()
{
    UserDefaults& defaults = UserDefaults::standard();
    m_agreeSetsDataSource.putData(defaults.arrayForKey(kAgreeSets));
    m_storedSets = m_agreeSetsDataSource.rows();
    if (defaults.boolForKey(kFirstRun)) {
        m_saveDir = defaults.stringForKey(kDefaultDir);
        if (m_saveDir.isEmpty())
            m_saveDir = QDir::homePath() + QStringLiteral("/Documents");
        m_showAlert = defaults.boolForKey(kShowAlert);
        const QVariantList stored = defaults.arrayForKey(kDefaultsSettings);
        if (stored.size() == 2 && stored[0].metaType().id() == QMetaType::QVariantList
            && stored[1].metaType().id() == QMetaType::QVariantMap) {
            m_dict = stored[1].toMap();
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
    if (!QFileInfo(m_temporaryBase).isDir()) {
        alert(AlertKind::Critical, text(QStringLiteral("%1 directory cannot be found.")).arg(m_temporaryBase), QString());
        return false;
    }
    defaults.setObject(kVersion, QStringLiteral("105"));
    return true;
}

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
    UserDefaults::standard().setObject(kAgreeSets, m_storedSets);
}

bool DiskwrightController::storePresets(QString* refusal)
{
    QVariantList names;
    for (const QString& name : m_list)
        names.append(name);
    return UserDefaults::standard().setObject(kDefaultsSettings, QVariantList{names, m_dict}, refusal);
}

void DiskwrightController::storeAgreementSets()
{
    if (m_agreeSetsDataSource.rows() == m_storedSets)
        return;
    m_storedSets = m_agreeSetsDataSource.rows();
    UserDefaults::standard().setObject(kAgreeSets, m_storedSets);
}

void DiskwrightController::pendingQuit()
{
    m_edited = false;
    emit stateChanged();
    emit quitRequested();
}

void DiskwrightController::noAlert(bool checked)
{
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
    if (index > 0 && index <= m_list.size()) {
        const QVariantList preset = m_dict.value(m_list.at(index - 1)).toList();
        m_volField = preset.value(1).toString();
        m_sizeField = IntegerFormatter::stringForObjectValue(preset.value(2).toDouble());
        m_imageField = preset.value(0).toString();
        const QString format = preset.value(3).toString();
        if (formatTitles().contains(format))
            m_formatTitle = format;
    }
    emit formChanged();
    emit selectImageFieldRequested();
}

// ---- presets ----

void DiskwrightController::openPrefs()
{
    checkButtons();
    m_prefsSelect = 0;
    m_volDefault.clear();
    m_sizeDefault.clear();
    m_imageDefault.clear();
    m_prefsSetting.clear();
    m_prefsFormat = formatTitles().first();
    checkButtons();
}

void DiskwrightController::prefsSelectAction(int index)
{
    m_prefsSelect = index;
    if (index <= 0 || index > m_list.size()) {
        m_prefsSelect = 0;
        m_imageDefault.clear();
        m_volDefault.clear();
        m_sizeDefault.clear();
        m_prefsSetting.clear();
        m_prefsFormat = formatTitles().first();
    } else {
        const QString title = m_list.at(index - 1);
        const QVariantList preset = m_dict.value(title).toList();
        m_imageDefault = preset.value(0).toString();
        m_volDefault = preset.value(1).toString();
        m_sizeDefault = IntegerFormatter::stringForObjectValue(preset.value(2).toDouble());
        const QString format = preset.value(3).toString();
        m_prefsFormat = formatTitles().contains(format) ? format : formatTitles().first();
        m_prefsSetting = title;
    }
    emit selectImageFieldRequested();
    checkButtons();
}

void DiskwrightController::editImageDefault(const QString& value) { m_imageDefault = value; checkButtons(); }
void DiskwrightController::editVolDefault(const QString& value) { m_volDefault = value; checkButtons(); }
void DiskwrightController::editSizeDefault(const QString& value) { m_sizeDefault = value; checkButtons(); }
void DiskwrightController::editPrefsSetting(const QString& value) { m_prefsSetting = value; checkButtons(); }
void DiskwrightController::prefsFormatAction(const QString& title) { m_prefsFormat = title; checkButtons(); }

void DiskwrightController::checkButtons()
{
    const QString selected = m_prefsSelect > 0 && m_prefsSelect <= m_list.size() ? m_list.at(m_prefsSelect - 1) : QString();
    const QVariantList preset = m_dict.value(selected).toList();
    const bool named = !selected.isEmpty() && m_prefsSetting == selected;
    QVariant size;
    IntegerFormatter::getObjectValue(&size, m_sizeDefault);
    const bool same = named && preset.size() == 4 && m_imageDefault == preset[0].toString() && m_volDefault == preset[1].toString()
        && float(IntegerFormatter::floatValue(size)) == float(preset[2].toDouble()) && m_prefsFormat == preset[3].toString();
    if (same) {
        m_prefsDeleteEnabled = true;
        m_prefsAddEnabled = false;
        m_prefsAddTitle = text(QStringLiteral("Add"));
    } else if (named) {
        m_prefsDeleteEnabled = true;
        m_prefsAddEnabled = true;
        m_prefsAddTitle = text(QStringLiteral("Replace"));
    } else {
        m_prefsDeleteEnabled = false;
        m_prefsAddEnabled = true;
        m_prefsAddTitle = text(QStringLiteral("Add"));
    }
    emit prefsChanged();
}

void DiskwrightController::prefsAdd()
{
    if (m_imageDefault.isEmpty() || m_volDefault.isEmpty() || m_sizeDefault.isEmpty() || m_prefsSetting.isEmpty()) {
        alert(AlertKind::Caution, text(QStringLiteral("Please fill in all fields.")),
              text(QStringLiteral("Please check that you have filled in all four fields.")), AlertWindow::Prefs);
        return;
    }
    QVariant sizeValue;
    if (!IntegerFormatter::getObjectValue(&sizeValue, m_sizeDefault)) {
        alert(AlertKind::Caution, text(QStringLiteral("The volume size cannot be read.")), unreadableSize(m_sizeDefault), AlertWindow::Prefs);
        return;
    }
    const float size = float(IntegerFormatter::floatValue(sizeValue));
    if (size < 4.0f) {
        alert(AlertKind::Caution, text(QStringLiteral("Volume size is too small.")),
              text(QStringLiteral("The volume size must be 4MB or greater.")), AlertWindow::Prefs);
        m_sizeDefault = IntegerFormatter::stringForObjectValue(4.0);
        emit prefsChanged();
        return;
    }
    const QString name = m_prefsSetting;
    const QVariantMap storedDict = m_dict;
    const QStringList storedList = m_list;
    m_dict.insert(name, QVariantList{m_imageDefault, m_volDefault, double(size), m_prefsFormat});
    addPresetItem(name);
    QString refusal;
    if (!storePresets(&refusal)) {
        m_dict = storedDict;
        m_list = storedList;
        alert(AlertKind::Caution, text(QStringLiteral("The preset cannot be saved.")),
              text(QStringLiteral("The settings file cannot hold it: %1.")).arg(refusal), AlertWindow::Prefs);
        return;
    }
    m_prefsSelect = int(m_list.indexOf(name)) + 1;
    checkButtons();
    m_mainSelect = 0;
    m_volField.clear();
    m_sizeField.clear();
    m_imageField.clear();
    emit presetsChanged();
    emit formChanged();
    emit selectPrefsSettingRequested();
}

void DiskwrightController::addPresetItem(const QString& name)
{
    // A name is listed once: a replaced preset moves to the end, as its pop-up items do.
    m_list.removeAll(name);
    m_list.append(name);
}

void DiskwrightController::prefsDelete()
{
    if (m_prefsSelect <= 0 || m_prefsSelect > m_list.size())
        return;
    const QString title = m_list.at(m_prefsSelect - 1);
    m_dict.remove(title);
    m_list.removeAll(title);
    storePresets();
    m_volDefault.clear();
    m_sizeDefault.clear();
    m_imageDefault.clear();
    m_prefsSetting.clear();
    m_prefsSelect = 0;
    m_mainSelect = 0;
    emit presetsChanged();
    emit formChanged();
    emit selectPrefsSettingRequested();
    checkButtons();
}

// ---- the wait sheet and alerts ----

StepResult DiskwrightController::runStep(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return m_runner.run(program, arguments, workingFolder);
}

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
    if (percent == m_waitPercent && cancellable == m_waitCancellable)
        return;
    m_waitPercent = percent;
    m_waitCancellable = cancellable;
    emit waitChanged();
}

void DiskwrightController::cancelWait()
{
    if (!m_waitCancellable)
        return;
    m_runner.cancel();
    if (m_mountRun)
        m_mountRun->cancel();
}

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

void DiskwrightController::sessionReset()
{
    m_diskPending = false;
    m_edited = false;
    m_inputsEnabled = true;
    m_ucEnabled = false;
    m_finishing = false;
    emit stateChanged();
    removeTemporaryFolder();
}

// ---- creation ----

QString DiskwrightController::chooseTempName(const QString& extension)
{
    const QString folder = temporaryFolder();
    QString name = folder + QLatin1Char('/') + m_imagename + QStringLiteral("temp") + extension;
    while (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
        name = folder + QLatin1Char('/') + m_imagename + QString::number(std::rand()) + QStringLiteral("temp") + extension;
    return name;
}

QString DiskwrightController::deviceFromOutput(const QByteArray& output, const QString& image)
{
    const QStringList lines = QString::fromLatin1(output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (ImageRegistry::deviceNumber(line) == 0)
            continue;
        const std::optional<Attachment> attachment = ImageRegistry().find(line);
        if (attachment && QFileInfo(attachment->image).absoluteFilePath() == QFileInfo(image).absoluteFilePath())
            return line;
        return QString();
    }
    return QString();
}

bool DiskwrightController::isAttached(const QString& device) const
{
    return !device.isEmpty() && ImageRegistry().find(device).has_value();
}

void DiskwrightController::createAndMount(bool folderRun)
{
    const QString volume = m_volField;
    m_imagename = m_imageField;
    m_report.clear();
    emit formChanged();
    const QString extension = temporaryExtension(m_formatTitle);
    const bool gz = m_formatTitle == QLatin1String(".dmg.gz");
    const QString caution = text(QStringLiteral("Please choose a different name for your disk image."));
    auto refuse = [&](const QString& title, const QString& message) {
        alert(AlertKind::Caution, title, message);
        if (folderRun)
            endFolderRun();
    };

    if (!gz && QFileInfo::exists(m_saveDir + QLatin1Char('/') + m_imagename + extension))
        return refuse(text(QStringLiteral("%1%2 already exists.")).arg(m_imagename, extension), caution);
    if (gz && QFileInfo::exists(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg.gz")))
        return refuse(text(QStringLiteral("%1.dmg.gz already exists.")).arg(m_imagename), caution);
    if (m_imagename.isEmpty() || volume.isEmpty() || m_sizeField.isEmpty())
        return refuse(text(QStringLiteral("Please fill in all fields.")),
                      text(QStringLiteral("Please check that you have filled in all three fields.")));
    // Whole names: they become file names and the HFS volume name.
    if (!NameFormatter::isPartialStringValid(m_imagename) || m_imagename.toUtf8().size() > 200 || volume.contains(QLatin1Char('|')))
        return refuse(text(QStringLiteral("Invalid name.")),
                      text(QStringLiteral("Names cannot contain \"/\", \"|\", \".\" or \":\", and a volume name holds at most 27 characters.")));
    if (const std::optional<QString> why = HfsVolume::volumeNameProblem(volume))
        return refuse(text(QStringLiteral("Invalid name.")), HfsVolume::cannotStore(volume, *why));
    QVariant sizeValue;
    // Unreadable text stays in the field for the person to mend; it is never taken as 0.
    if (!IntegerFormatter::getObjectValue(&sizeValue, m_sizeField))
        return refuse(text(QStringLiteral("The volume size cannot be read.")), unreadableSize(m_sizeField));
    const float size = float(IntegerFormatter::floatValue(sizeValue));
    if (size < 4.0f) {
        refuse(text(QStringLiteral("Volume size is too small.")), text(QStringLiteral("The volume size must be 4MB or greater.")));
        m_sizeField = IntegerFormatter::stringForObjectValue(4.0);
        emit formChanged();
        return;
    }
    if (double(size) > double(HfsVolume::kMaxBytes / 1048576)) {
        refuse(text(QStringLiteral("Volume size is too large.")), text(QStringLiteral("HFS volumes hold at most 2048MB.")));
        m_sizeField = IntegerFormatter::stringForObjectValue(double(HfsVolume::kMaxBytes / 1048576));
        emit formChanged();
        return;
    }
    if (temporaryFolder().isEmpty())
        return refuse(text(QStringLiteral("Could not open %1.dmg.")).arg(m_imagename),
                      text(QStringLiteral("The temporary folder could not be made.")));
    m_tempname = chooseTempName(extension);
    m_disk.clear();
    const Busy running(*this);

    setInputsEnabled(false);
    beginWait(folderRun ? 11.0 : 6.0);
    incrementWait();
    const QString imageTitle = m_imagename;
    bool ok = false;
    [&] {
        setWaitInfo(QStringLiteral("Creating image…"));
        const QString megabytes = QString::asprintf("%f", double(size));
        if (!runStep(m_tools.diskimage, {QStringLiteral("create"), QStringLiteral("-megabytes"), megabytes, m_tempname,
                                         QStringLiteral("-layout"), QStringLiteral("NONE"), QStringLiteral("-zeroImage")},
                     m_saveDir).succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not open %1.dmg.")).arg(imageTitle),
                  text(QStringLiteral("Please check that you have permissions to save the file or that the file doesn't already exist.")));
            return;
        }
        const QString mountTitle = text(QStringLiteral("Could not mount %1.dmg.")).arg(imageTitle);
        const QString mountMessage = text(QStringLiteral("Could not mount the image."));
        incrementWait();
        setWaitInfo(QStringLiteral("Preparing for initialization…"));
        const StepResult attached = runStep(m_tools.diskimage, {QStringLiteral("attach"), QStringLiteral("-nomount"), m_tempname}, m_saveDir);
        if (!attached.succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Looking for device…"));
        m_disk = deviceFromOutput(attached.output, m_tempname);
        if (m_disk.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Formatting volume as Apple HFS…"));
        const bool formatted = runStep(m_tools.diskimage, {QStringLiteral("format"), QStringLiteral("-v"), volume, m_disk}, QString()).succeeded();
        incrementWait();
        setWaitInfo(QStringLiteral("Preparing volume…"));
        const bool ejected = runStep(m_tools.diskimage, {QStringLiteral("eject"), m_disk}, QString()).succeeded();
        if (!formatted || !ejected) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not format disk image.")), QString());
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Mounting volume…"));
        const StepResult mounted = runStep(m_tools.diskimage, {QStringLiteral("attach"), m_tempname}, m_saveDir);
        m_disk = mounted.succeeded() ? deviceFromOutput(mounted.output, m_tempname) : QString();
        if (m_disk.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        ok = true;
    }();

    if (!ok) {
        // A failed run returns the window to idle; the temporary image stays for inspection and
        // the next run picks another name.
        setInputsEnabled(true);
        if (folderRun)
            endFolderRun();
        return;
    }
    m_diskPending = true;
    m_edited = true;
    emit stateChanged();
    QTimer::singleShot(folderRun ? 0 : m_enableButtonMs, this, &DiskwrightController::enableButton);
    if (folderRun) {
        // Announced after this action has returned, as a mount notice arrives later.
        QTimer::singleShot(0, this, [this] {
            NotificationCenter::defaultCenter().postNotification(kDidMount, this, {{QStringLiteral("mountPoint"), getDiskName()}});
        });
        return;
    }
    closeWaitSheet();
    if (m_showAlert)
        emit afterCreateAlertRequested();
}

// ---- finishing ----

QString DiskwrightController::sizeReport(const QByteArray& output)
{
    const QString textOut = QString::fromLatin1(output);
    const double bytes = numberAfter(textOut, QStringLiteral("File size: "));
    const double savings = numberAfter(textOut, QStringLiteral("Savings "));
    double size = 0;
    QString unit;
    if (bytes / 1048576.0 < 1.0) {
        size = bytes / 1024.0;
        unit = text(QStringLiteral("KB"));
    } else if (bytes / 1073741824.0 < 1.0) {
        size = bytes / 1048576.0;
        unit = text(QStringLiteral("MB"));
    } else {
        size = bytes / 1073741824.0;
        unit = text(QStringLiteral("GB"));
    }
    // Shown in the user's locale; a saving that rounds to nothing is 0.0, never -0.0.
    const QLocale locale;
    auto shown = [&locale](double value) { return locale.toString(std::fabs(value) < 0.05 ? 0.0 : value, 'f', 1); };
    return text(QStringLiteral("Size: %1 %2\nSavings: %3%")).arg(shown(size), unit, shown(savings));
}

void DiskwrightController::unmountAndCompress(bool folderRun)
{
    const QString title = m_formatTitle;
    const bool gz = title == QLatin1String(".dmg.gz");
    const Busy running(*this);
    // The ending of a folder run, whichever way it goes.
    struct FolderRunEnd
    {
        DiskwrightController* c;
        bool folderRun;
        ~FolderRunEnd()
        {
            if (folderRun)
                c->m_folderRunning = false;
        }
    } folderRunEnd{this, folderRun};
    // A name the volume cannot hold is found before the volume is touched: the image stays
    // mounted and pending, and the user can rename the item and try again.
    if (isAttached(m_disk)) {
        const QString mountPoint = getDiskName();
        const QString problem = mountPoint.isEmpty() ? QString() : HfsVolume::treeProblem(mountPoint);
        if (!problem.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("The volume cannot be written into the image.")), problem);
            return;
        }
    }
    m_finishing = true;
    if (!folderRun)
        beginWait(gz ? 7.0 : 6.0);
    bool verifyFailed = false;
    bool verifyCancelled = false;
    bool gzipFailed = false;
    bool moveFailed = false;
    const QString workFolder = gz ? temporaryFolder() : m_saveDir;
    const QString resultName = m_imagename + (title == QLatin1String(".img") || title == QLatin1String(".img-RW") ? QStringLiteral(".img") : QStringLiteral(".dmg"));

    [&] {
        if (isAttached(m_disk)) {
            incrementWait();
            setWaitInfo(QStringLiteral("Flushing pending disk writes…"));
            runStep(m_tools.sync, {}, QString());
            incrementWait();
            setWaitInfo(QStringLiteral("Unmounting volume…"));
            const StepResult ejected = runStep(m_tools.diskimage, {QStringLiteral("eject"), m_disk}, QString());
            if (!ejected.succeeded()) {
                // The tool's last line says why (a folder that does not fit, a file it could not read).
                const QList<QByteArray> lines = ejected.error.trimmed().split('\n');
                m_forceReason = QString::fromUtf8(lines.last()).remove(QRegularExpression(QStringLiteral("^diskimage: "))).trimmed();
                closeWaitSheet();
                emit beepRequested();
                emit forceSheetRequested();
                return;
            }
        } else {
            incrementWait(2.0);
        }
        incrementWait();
        setWaitInfo(isRwFormat(title) ? QStringLiteral("Formatting image as read/write…") : QStringLiteral("Compressing image…"));
        // A .dmg.gz is opened as the .dmg beside it, which would take up this companion too.
        if (!removeStaleCompanion(m_saveDir + QLatin1Char('/') + resultName)) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not compress disk image.")),
                  text(QStringLiteral("A leftover \u201c._%1\u201d in the save folder could not be removed.")).arg(resultName));
            return;
        }
        const StepResult converted = runStep(m_tools.diskimage, {QStringLiteral("convert"), QStringLiteral("-format"), conversionFormat(title),
                                                                 m_tempname, QStringLiteral("-o"), m_imagename}, workFolder);
        if (!converted.succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not compress disk image.")), QString());
            return;
        }
        if (!m_agreeDataSource.rows().isEmpty()) {
            if (title == QLatin1String(".dmg"))
                writeAgreements(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg"), true);
            else if (title == QLatin1String(".img"))
                writeAgreements(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".img"), false);
        }
        m_report = sizeReport(converted.output);
        emit formChanged();

        incrementWait();
        setWaitInfo(QStringLiteral("Cleaning temp files…"));
        if (!runStep(m_tools.rm, {m_tempname}, QString()).succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Informational, text(QStringLiteral("Could not clean the temp file.")), QString());
            return;
        }
        incrementWait();
        if (!isRwFormat(title)) {
            setWaitInfo(QStringLiteral("Verifying image…"));
            const StepResult verified = runCancellableStep(m_tools.diskimage, {QStringLiteral("verify"), QStringLiteral("-progress"), resultName}, workFolder);
            verifyFailed = !verified.succeeded() && !verified.cancelled;
            verifyCancelled = verified.cancelled;
        }
        if (gz) {
            incrementWait();
            setWaitInfo(QStringLiteral("Gzipping image…"));
            // "--" keeps a name that begins with "-" a file name.
            gzipFailed = !runStep(m_tools.gzip, {QStringLiteral("--best"), QStringLiteral("--"), resultName}, workFolder).succeeded();
            if (!gzipFailed)
                moveFailed = !runStep(m_tools.mv, {QStringLiteral("--"), resultName + QStringLiteral(".gz"),
                                                   m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg.gz")},
                                      workFolder).succeeded();
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Finished"));
        sessionReset();
        closeWaitSheet();
    }();

    m_finishing = false;
    if (!m_agreementError.isEmpty())
        alert(AlertKind::Critical, text(QStringLiteral("Could not write the licence agreements.")), std::exchange(m_agreementError, QString()));
    if (verifyFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Verification failed.")),
              text(QStringLiteral("The disk image failed the verification process.  It may be corrupt.")));
    if (verifyCancelled)
        alert(AlertKind::Informational, text(QStringLiteral("Verification was cancelled.")),
              text(QStringLiteral("The disk image was made but not verified.")));
    if (gzipFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Could not gzip image.")), QString());
    if (moveFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Could not move image.")),
              text(QStringLiteral("The image was left in %1.")).arg(workFolder));
    m_waitValue = 0;
    m_waitDeterminate = false;
    emit waitChanged();
}

bool DiskwrightController::removeStaleCompanion(const QString& imagePath)
{
    // The image does not exist yet, so a companion of its name belongs to an earlier one.
    if (QFileInfo::exists(imagePath) || QFileInfo(imagePath).isSymLink())
        return true;
    const QString companion = AppleDouble::companionPath(imagePath);
    if (!QFileInfo::exists(companion) && !QFileInfo(companion).isSymLink())
        return true;
    return QFile::remove(companion);
}

void DiskwrightController::dismissForce()
{
    unmountAndCompress(false);
}

void DiskwrightController::forceAbort()
{
    sessionReset();
}

void DiskwrightController::forceEject()
{
    const Busy running(*this);
    beginWait(3.0);
    setWaitInfo(QStringLiteral("Forcing volume to unmount…"));
    incrementWait();
    if (!runStep(m_tools.diskimage, {QStringLiteral("eject"), QStringLiteral("-force"), m_disk}, QString()).succeeded()) {
        closeWaitSheet();
        alert(AlertKind::Informational, text(QStringLiteral("Cannot eject volume.")),
              text(QStringLiteral("Session has been aborted anyways.  Please start again.")));
        sessionReset();
        return;
    }
    setWaitInfo(QStringLiteral("Cleaning up session…"));
    incrementWait();
    if (!runStep(m_tools.rm, {m_tempname}, QString()).succeeded()) {
        closeWaitSheet();
        alert(AlertKind::Informational, text(QStringLiteral("Volume was ejected.")), QString());
        sessionReset();
        return;
    }
    setWaitInfo(QStringLiteral("Finished"));
    incrementWait();
    closeWaitSheet();
    alert(AlertKind::Informational, text(QStringLiteral("Session has been aborted.")),
          text(QStringLiteral("The volume was ejected and the session was cleaned.")));
    sessionReset();
}

// ---- image from a folder ----

double DiskwrightController::getPathSize(const QString& path)
{
    qint64 bytes = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(entry).constData(), &st) == 0)
            bytes += qint64(st.st_size);
    }
    const double megabytes = double(bytes) / 1000000.0 + 1.0;
    return megabytes < 4.0 ? 4.0 : megabytes;
}

QString DiskwrightController::getDiskName() const
{
    const std::optional<Attachment> attachment = ImageRegistry().find(m_disk);
    return attachment ? attachment->mountPoint : QString();
}

void DiskwrightController::createImageFromFolder(const QString& folder)
{
    if (folder.isEmpty() || busy())
        return;
    // Every name is checked before anything is made, so a folder the volume cannot hold leaves
    // nothing behind.
    const QString problem = HfsVolume::treeProblem(folder, copySkipped());
    if (!problem.isEmpty()) {
        alert(AlertKind::Critical, text(QStringLiteral("The folder cannot be made into an image.")), problem);
        return;
    }
    m_globalPath = folder;
    m_folderRunning = true;
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    m_imageField = name;
    m_volField = name;
    m_sizeField = IntegerFormatter::stringForObjectValue(getPathSize(folder));
    emit formChanged();
    NotificationCenter::defaultCenter().addObserver(this, kDidMount, nullptr, [this](const Notification&) { copyFiles(); });
    m_observingMounts = true;
    createAndMount(true);
}

void DiskwrightController::endFolderRun()
{
    if (m_observingMounts)
        NotificationCenter::defaultCenter().removeObserver(this, kDidMount, nullptr);
    m_observingMounts = false;
    m_globalPath.clear();
    m_folderRunning = false;
}

void DiskwrightController::copyFiles()
{
    const QString source = m_globalPath;
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QString mountPoint = getDiskName();
    setWaitInfo(QStringLiteral("Copying files…"));
    if (mountPoint.isEmpty()) {
        closeWaitSheet();
        alert(AlertKind::Critical, text(QStringLiteral("Can't find mounted volume.")),
              text(QStringLiteral("Could not find mounted volume of the disk image.")));
    } else {
        bool failed = false;
        for (const QFileInfo& entry : entries) {
            if (copySkipped().contains(entry.fileName()))
                continue;
            if (!copyTree(entry.filePath(), mountPoint + QLatin1Char('/') + entry.fileName()))
                failed = true;
        }
        if (failed) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Copy error.")),
                  text(QStringLiteral("Some or all of the files could not be copied.")));
        } else {
            QTimer::singleShot(m_folderFinishMs, this, [this] { unmountAndCompress(true); });
        }
        endFolderRun();
        // The run goes on until the finishing has ended.
        m_folderRunning = !failed;
        return;
    }
    endFolderRun();
}
