/*
 * Runs a monitor host: it finds module bundles on disk, loads one of them and has it draw into one
 * image on a timer. Launch fills the module table, loads the saved module and then restores the
 * window state; from there oneStep() does the sampling and drawing, and views follow through the
 * signals. The table and m_moduleObject share ownership of a module, so the installed one survives
 * a table rebuild, while a name loaded after a rebuild gets a new object. Failure reasons are kept
 * by bundle path for the preferences browser.
 */
#include "MonitorController.h"

#include "Bundle.h"
#include "LoginItems.h"
#include "MPUInfoBayModule.h"
#include "PluginLoader.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

const QString kSelectedModule = QStringLiteral("SelectedModule");
const QString kShowWindow = QStringLiteral("showWindow");
const QString kAlwaysOnTop = QStringLiteral("alwaysOnTop");
const QString kOpacity = QStringLiteral("opacity");
const QString kDefaultModule = QStringLiteral("Vuzazirizor");

// Steps of a host started at login wait this long for the desktop to settle.
constexpr double kLoginDelaySeconds = 40.0;
// Larger module images than this are refused rather than allocated.
constexpr int kMaxImageSide = 8192;

void registerHostDefaults()
{
    UserDefaults::standard().registerDefaults({{kSelectedModule, kDefaultModule},
                                               {kShowWindow, qint64(0)},
                                               {kAlwaysOnTop, qint64(0)},
                                               {kOpacity, 1.0}});
}

// Rounds to a whole percent, which hides float error: 0.7f times 100 is slightly under 70 but
// prints as "70".
QString opacityTitle(float opacity)
{
    return QString::asprintf("%.0f", double(opacity) * 100.0);
}

} // namespace

MonitorController::MonitorController(const MonitorVariant& variant, const QString& plugInsFolder,
                                     const QString& systemRoot, QObject* parent)
    : QObject(parent), m_variant(variant), m_plugInsFolder(plugInsFolder),
      m_mpuInfo(std::make_unique<MPUInfo>(systemRoot))
{
    connect(&m_timer, &QTimer::timeout, this, &MonitorController::oneStep);
}

MonitorController::~MonitorController()
{
    m_timer.stop();
    // Modules go before the sampler whose cluster they hold.
    m_module = nullptr;
    m_moduleObject.reset();
    m_modules.clear();
}

void MonitorController::applicationDidFinishLaunching()
{
    registerHostDefaults();
    UserDefaults& defaults = UserDefaults::standard();
    findModules();

    QString name = defaults.stringForKey(kSelectedModule);
    // A saved name whose bundle is gone is replaced in the defaults too, so the next launch starts
    // from the default name.
    if (!m_modules.contains(name)) {
        qWarning("Ouch!");
        name = kDefaultModule;
        defaults.setObject(kSelectedModule, name);
    }
    // The login flag and the tick count must be set before loadModule(), because installing a
    // module may call oneStep(), which reads both.
    m_isLoginItem = LoginItems::isLoginItem(m_variant.loginItemName);
    m_genTicks = 0;
    loadModule(name);

    m_opacity = std::clamp(defaults.floatForKey(kOpacity), 0.0f, 1.0f);
    // NaN compares false with both bounds and comes through the clamp unchanged; it is the only
    // value that differs from itself.
    if (!(m_opacity == m_opacity))
        m_opacity = 1.0f;
    // Set directly: toggling would write the state back before the rest of it is read.
    m_isAlwaysOnTop = defaults.integerForKey(kAlwaysOnTop) != 0;
    if (defaults.integerForKey(kShowWindow) == 1)
        showWindow();
    emit windowStateChanged();
}

void MonitorController::storeWindowState()
{
    UserDefaults& defaults = UserDefaults::standard();
    UserDefaults::Batch batch(defaults);
    defaults.setBool(kShowWindow, m_isWindowShown);
    defaults.setInteger(kAlwaysOnTop, m_isAlwaysOnTop ? 1 : 0);
    defaults.setFloat(kOpacity, m_opacity);
}

void MonitorController::applicationWillTerminate()
{
    // Stored before hideWindow(), which clears m_isWindowShown; the other order would save every
    // window as hidden.
    storeWindowState();
    stopTimer();
    hideWindow();
}

void MonitorController::findModules()
{
    // Drops the table's hold on loaded objects. The installed module lives on through
    // m_moduleObject, but its new entry has no object, so loading the same name again makes a
    // second instance and swaps it in.
    m_modules.clear();
    for (const QString& folder : m_variant.moduleFolders(m_plugInsFolder))
        findModulesInDirectory(folder);
    m_sortedModuleNames = m_modules.keys(); // QMap keys come sorted
}

void MonitorController::findModulesInDirectory(const QString& folder)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return;
    const QString suffix = QLatin1Char('.') + m_variant.name;
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        // The second test drops an entry that is nothing but the suffix, as its module name would
        // be empty.
        if (!entry.endsWith(suffix) || entry.size() == suffix.size())
            continue;
        // With the host name "Heatbay" the suffix has 8 characters, so "Foo.Heatbay" (11) leaves
        // the name "Foo".
        const QString name = entry.left(entry.size() - suffix.size());
        // The first folder searched wins: a module of the same name in a later folder is ignored.
        if (!m_modules.contains(name))
            m_modules.insert(name, ModuleEntry{dir.filePath(entry), nullptr});
    }
}

QString MonitorController::modulePath(const QString& name) const
{
    // An unknown name yields a default entry and so an empty path.
    return m_modules.value(name).path;
}

QString MonitorController::unavailableReason(const QString& name) const
{
    // The lookup goes from name to path to reason, so a failure recorded for one folder's bundle
    // is not held against a bundle of the same name elsewhere.
    const auto entry = m_modules.constFind(name);
    return entry == m_modules.constEnd() ? QString() : m_failures.value(entry->path);
}

// Goes through the bundle in stages, each needing the one before: folder, executable, loaded code,
// principal class, declared protocol. The first stage that fails gives the reason. The code stays
// loaded on success, and instantiate() builds on that.
QString MonitorController::probe(const QString& path)
{
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path);
    if (!bundle)
        return tr("not a bundle folder");
    const QString executable = bundle->executablePath();
    if (executable.isEmpty())
        return tr("the bundle names no executable");
    QString error;
    if (!PluginLoader::load(executable, &error))
        return error;
    const PluginClass* principal = bundle->principalClass();
    if (!principal)
        return tr("no principal class");
    if (!principal->conformsTo(QLatin1String(kMPUInfoBayModuleProtocol)))
        return tr("%1 is not a monitor module").arg(principal->name());
    return {};
}

std::shared_ptr<QObject> MonitorController::instantiate(const QString& name, const QString& path)
{
    // Every failure goes through here, so the log, the table of reasons and the null result stay
    // in step.
    auto fail = [&](const char* log, const QString& reason) -> std::shared_ptr<QObject> {
        qWarning().noquote() << QString::fromLatin1(log).arg(path) << "-" << reason;
        m_failures.insert(path, reason);
        return nullptr;
    };
    const QString reason = probe(path);
    if (!reason.isEmpty())
        return fail("Couldn't load bundle %1", reason);
    // The probe has just found this bundle and its principal class, so neither is checked again.
    const PluginClass* principal = Bundle::bundleWithPath(path)->principalClass();
    QObject* object = principal->instantiate();
    if (!object)
        return fail("Couldn't create object for %1", tr("%1 made no object").arg(principal->name()));
    // The probe saw only what the class declares; this asks the object itself, since
    // installModule() is handed the result of the same cast.
    if (!qobject_cast<MPUInfoBayModule*>(object)) {
        // Nobody else has been given the object yet, so it can be deleted at once instead of
        // through the event loop.
        delete object;
        return fail("Couldn't create object for %1", tr("%1 does not answer the module messages").arg(principal->name()));
    }
    // A bundle that works now loses any reason left from an earlier attempt.
    m_failures.remove(path);
    Q_UNUSED(name);
    // Deleted from the event loop: a module replaced from its own settings sheet is still on the stack.
    return std::shared_ptr<QObject>(object, [](QObject* module) { module->deleteLater(); });
}

bool MonitorController::loadModule(const QString& name)
{
    // Stays null for an empty name, which removes the installed module and counts as success.
    std::shared_ptr<QObject> object;
    if (!name.isEmpty()) {
        const auto entry = m_modules.find(name);
        if (entry == m_modules.end()) {
            qWarning().noquote() << "Couldn't load bundle" << name;
            return false;
        }
        // An object made earlier is reused until the table is rebuilt. A new one is made before
        // the installed module is touched, so a failure leaves that one running.
        if (!entry->object) {
            entry->object = instantiate(name, entry->path);
            if (!entry->object) {
                emit moduleChanged(); // the browser shows the reason
                return false;
            }
        }
        object = entry->object;
    }
    // Already installed: no removal, no new initialisation and no signal.
    if (object == m_moduleObject)
        return true;
    if (m_module)
        uninstallModule();
    if (object)
        installModule(object, qobject_cast<MPUInfoBayModule*>(object.get()), name);
    emit moduleChanged();
    return true;
}

void MonitorController::installModule(const std::shared_ptr<QObject>& object, MPUInfoBayModule* module, const QString& name)
{
    m_moduleObject = object;
    m_module = module;
    m_installedName = name;
    // Cleared before the oneStep() below, so the check at the end can tell whether that step
    // really drew.
    m_drawnSinceInstall = false;
    QSize size = module->initModuleWithMPUinfo(takeSample());
    // Keeps each side within 1 to 8192: an answer of 0 x 0 becomes 1 x 1, and 128 x 20000 becomes
    // 128 x 8192. The image can then be allocated whatever the module asks for.
    size = size.boundedTo({kMaxImageSide, kMaxImageSide}).expandedTo({1, 1});
    m_animationImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_animationImage.fill(Qt::transparent);
    if (m_variant.installSizesWindowAndSteps) {
        m_windowSize = size;
        emit windowStateChanged();
    }
    // Set before oneStep(), which multiplies the interval by the tick count to measure the login
    // delay.
    m_timerInterval = clampedInterval(module->animationTimeInterval());
    setTimer(m_timerInterval);
    if (m_variant.installSizesWindowAndSteps)
        oneStep();
    // The first picture (frame, scale, the sample taken here) is there before any window or icon
    // shows it, not a period later: a host waiting for its first tick or for a login would
    // otherwise show a black window meanwhile.
    if (!m_drawnSinceInstall)
        drawPicture();
}

// Needs an installed module; both callers make sure of it. The image is passed on as the previous
// frame left it, since only installation clears it.
void MonitorController::drawPicture()
{
    m_module->drawImage(m_animationImage);
    m_drawnSinceInstall = true;
    emit imageChanged();
}

void MonitorController::uninstallModule()
{
    // The module is told while the pointer and the reference are still held. The object itself may
    // stay in its table entry and be installed again later. The timer is left running; oneStep()
    // returns early without a module.
    m_module->moduleWillBeRemoved();
    m_module = nullptr;
    m_moduleObject.reset();
    m_installedName.clear();
}

QWidget* MonitorController::configureSheet() const
{
    return m_module && m_module->hasConfigureSheet() ? m_module->configureSheet() : nullptr;
}

double MonitorController::clampedInterval(double seconds)
{
    // NaN has to be caught first, as the clamp would let it through. Otherwise 0.01 becomes 0.1
    // and 120 becomes 60.
    if (!(seconds == seconds))
        return 1.0;
    return std::clamp(seconds, 0.1, 60.0);
}

void MonitorController::setTimer(double interval)
{
    m_timer.stop();
    m_timer.setTimerType(Qt::CoarseTimer);
    // Seconds become whole milliseconds, so 0.25 starts a 250 ms timer; the lower bound of 0.1 s
    // means at least 100 ms.
    m_timer.start(static_cast<int>(std::lround(interval * 1000.0)));
}

void MonitorController::stopTimer()
{
    m_timer.stop();
}

const MPUInfoCluster& MonitorController::takeSample()
{
    return m_variant.sample == MonitorVariant::Sample::Temperature ? m_mpuInfo->getMPUTemp() : m_mpuInfo->getMPULoad();
}

void MonitorController::oneStep()
{
    // Counts each step, including those that return early, because the login delay is measured in
    // ticks.
    const quint32 before = m_genTicks++;
    // At an interval of 1 s, ticks 0 to 40 are skipped and tick 41 is the first to draw. The
    // picture drawn at installation stands until then.
    if (m_isLoginItem && double(before) * m_timerInterval <= kLoginDelaySeconds)
        return;
    if (!m_module)
        return;
    // The result is dropped because the module was given the cluster when it was installed.
    if (m_module->isMPUinfoUpdateRequested())
        takeSample();
    drawPicture();
}

// Reads the last sample without taking a new one, so the text is as old as the latest step that
// sampled.
QString MonitorController::statusText() const
{
    const MPUInfoCluster& cluster = m_mpuInfo->cluster();
    if (m_variant.sample == MonitorVariant::Sample::Temperature) {
        if (cluster.isEmpty() || !cluster.first().contains(QStringLiteral("temperature")))
            return tr("%1: no sensor").arg(m_variant.tooltip);
        return tr("%1: %2 °C").arg(m_variant.tooltip).arg(cluster.first().value(QStringLiteral("temperature")).toInt());
    }
    double busy = 0;
    int counted = 0;
    for (const QVariantMap& processor : cluster) {
        // Processors without load figures are left out of the mean instead of counting as idle.
        if (!processor.contains(QStringLiteral("load.idle")))
            continue;
        busy += processor.value(QStringLiteral("load.user")).toDouble() + processor.value(QStringLiteral("load.kernel")).toDouble()
              + processor.value(QStringLiteral("load.nice")).toDouble();
        ++counted;
    }
    if (counted == 0)
        return m_variant.tooltip;
    // The shares are fractions: two processors at 0.5 and 0.3 give 0.8 * 100 / 2, shown as 40%.
    return tr("%1: %2% load").arg(m_variant.tooltip, QString::asprintf("%.0f", busy * 100.0 / counted));
}

QString MonitorController::windowItemTitle() const
{
    if (m_variant.windowItem == MonitorVariant::WindowItem::Checkmark)
        return tr("Floating Window");
    return m_isWindowShown ? tr("Hide Window") : tr("Show Window");
}

bool MonitorController::windowItemChecked() const
{
    return m_variant.windowItem == MonitorVariant::WindowItem::Checkmark && m_isWindowShown;
}

QList<int> MonitorController::opacityChoices()
{
    return {100, 90, 80, 70, 60, 50, 40, 30, 20};
}

int MonitorController::checkedOpacity() const
{
    // Compared as rounded text, so float error cannot hide a match. An opacity of 0.55 gives "55",
    // which is not a choice, and the result is -1.
    const QString title = opacityTitle(m_opacity);
    for (int choice : opacityChoices()) {
        if (QString::number(choice) == title)
            return choice;
    }
    return -1;
}

void MonitorController::showWindow()
{
    m_isWindowShown = true;
    emit windowStateChanged();
}

void MonitorController::hideWindow()
{
    m_isWindowShown = false;
    emit windowStateChanged();
}

void MonitorController::toggleWindow()
{
    if (m_isWindowShown)
        hideWindow();
    else
        showWindow();
    // Kept when chosen, not only at quit: a quit that cannot write is too late to tell anyone.
    storeWindowState();
}

void MonitorController::toggleOnTop()
{
    m_isAlwaysOnTop = !m_isAlwaysOnTop;
    emit windowStateChanged();
    storeWindowState();
}

void MonitorController::setOpacityPercent(int percent)
{
    // Out-of-range input is clamped, so 130 gives 1.0. Values under the menu's lowest choice of 20
    // are accepted as well.
    m_opacity = std::clamp(percent, 0, 100) / 100.0f;
    emit windowStateChanged();
    storeWindowState();
}

QString MonitorController::preferencesShown()
{
    // Registered here too, so that the name read next has a default even if the launch code has
    // not run.
    registerHostDefaults();
    m_preferencesModuleName = UserDefaults::standard().stringForKey(kSelectedModule);
    findModules();
    for (const ModuleEntry& entry : std::as_const(m_modules)) {
        // Probing loads the code of every listed module but makes no objects. Reasons are
        // refreshed both ways, so a repaired bundle loses its mark.
        const QString reason = probe(entry.path);
        if (reason.isEmpty())
            m_failures.remove(entry.path);
        else
            m_failures.insert(entry.path, reason);
    }
    return m_preferencesModuleName;
}

void MonitorController::selectModule(const QString& name)
{
    if (name.isEmpty())
        return;
    // Set even when loading fails, so this can differ from the installed name;
    // preferencesWillClose() compares the two before saving.
    m_preferencesModuleName = name;
    // A module that cannot be had is not remembered, so the next launch keeps a working one.
    if (loadModule(name))
        UserDefaults::standard().setObject(kSelectedModule, name);
}

void MonitorController::preferencesWillClose()
{
    if (!m_preferencesModuleName.isEmpty() && m_preferencesModuleName == m_installedName)
        UserDefaults::standard().setObject(kSelectedModule, m_preferencesModuleName);
}

QWidget* MonitorController::beginConfigureSheet()
{
    // The sheet is fetched before the rebuild. It stays usable afterwards because m_moduleObject
    // still holds the module it belongs to.
    QWidget* sheet = configureSheet();
    if (sheet)
        findModules();
    return sheet;
}

void MonitorController::configureSheetEnded(int returnCode)
{
    // The rebuild in beginConfigureSheet() emptied the entries, so this makes a new instance that
    // replaces the running one even under the same name. Any other code leaves the current module
    // in place.
    if (returnCode == 1)
        loadModule(m_preferencesModuleName);
}
