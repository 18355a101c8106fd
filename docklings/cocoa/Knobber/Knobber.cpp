/*
 * Builds a volume menu from the current levels and acts on what is chosen from it. menu reads the
 * levels and step counts anew, and addSection ties each item to systemVolumeChanged or
 * alertVolumeChanged with its setting as data. Those turn the setting into a 16 bit channel
 * volume, scale it for the audio service, record a tenth of the setting in the global domain and
 * beep. Without sound output, the marks follow the recorded values.
 */
#include "Knobber.h"

#include "AudioService.h"
#include "UserDefaults.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

const QString Knobber::kDomain = QStringLiteral("Knobber");
const QString Knobber::kSystemLevelsKey = QStringLiteral("SystemVolumeLevels");
const QString Knobber::kAlertLevelsKey = QStringLiteral("AlertVolumeLevels");
const QString Knobber::kOutputVolumeKey = QStringLiteral("com.apple.sound.output.volume");
const QString Knobber::kBeepVolumeKey = QStringLiteral("com.apple.sound.beep.volume");

namespace {

// Levels are tenths of the full volume, cut toward zero.
int levelOf(double volume)
{
    if (!std::isfinite(volume))
        return 0;
    // 0.57 gives 5, and only full volume gives 10.
    return int(std::clamp(volume, 0.0, 1.0) * 10.0);
}

double numberOf(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

// The left channel of a Sound Manager volume on the output's scale.
double outputVolume(uint32_t soundManagerVolume)
{
    // 0x0100 becomes 1.0, and 0x0001 becomes about 0.004.
    return double(soundManagerVolume & 0xFFFF) / 256.0;
}

} // namespace

Knobber::Knobber() = default;
Knobber::~Knobber() = default;

void Knobber::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    // The base stores the window and bundle that showTilePicture needs, so it runs first.
    Dockling::initWithBundle(std::move(bundle), std::move(window));
    // Something to click on in the Dock.
    showTilePicture(QStringLiteral("icon"), QStringLiteral("tiff"));
}

AudioService* Knobber::audio() const
{
    return m_audio ? m_audio : &AudioService::shared();
}

int Knobber::normalisedLevels(const QVariant& value)
{
    if (!value.isValid())
        return kDefaultLevels;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return kDefaultLevels;
    // 2.9 gives 2, 0.5 and -3 give 0, 1 and 12 give 11.
    const double levels = std::trunc(number);
    // None or fewer hides the section; one step would divide by zero.
    if (levels <= 0)
        return 0;
    if (levels == 1 || levels > kDefaultLevels)
        return kDefaultLevels;
    return int(levels);
}

int Knobber::currentSysVolume() const
{
    if (audio()->isAvailable())
        return levelOf(audio()->volume());
    // Only the left value counts here; a setting that is not a list, or an empty one, reads as 0.
    const QVariantList pair = globalDefaultForKey(kOutputVolumeKey).toList();
    return pair.isEmpty() ? 0 : levelOf(numberOf(pair.first()));
}

int Knobber::currentAlertVolume() const
{
    if (audio()->isAvailable())
        return levelOf(audio()->alertVolume());
    return levelOf(numberOf(globalDefaultForKey(kBeepVolumeKey)));
}

QVariant Knobber::globalDefaultForKey(const QString& key) const
{
    return UserDefaults::standard().objectForKey(key);
}

QVariant Knobber::appDefaultForKey(const QString& key) const
{
    UserDefaults::standard().synchronize();
    UserDefaults::global().synchronize();
    UserDefaults domain(kDomain);
    return domain.objectForKey(key);
}

void Knobber::updateAlertVolumeDefault(double volume)
{
    // Only this key: the rest of the global domain is whatever is on disk now.
    UserDefaults& global = UserDefaults::global();
    global.setDouble(kBeepVolumeKey, volume);
    global.synchronize();
}

void Knobber::updateSystemVolumeDefault(double volume)
{
    UserDefaults& global = UserDefaults::global();
    global.setObject(kOutputVolumeKey, QVariantList{volume, volume});
    global.synchronize();
}

uint32_t Knobber::volForSetting(int setting)
{
    if (setting == 10)
        return 0x01000100;
    if (setting >= 1 && setting <= 9) {
        // 26 is a little over a tenth of 256, so the level survives the cut in levelOf: 3 gives
        // 78, 78 / 256 is about 0.305, and that reads back as 3. With 25 it would read as 2.
        const uint32_t half = uint32_t(26 * setting);
        return (half << 16) | half;
    }
    if (setting == 0)
        return 0;
    // Reached by the -1 of "Min": one unit per channel, not zero.
    return 0x00010001;
}

void Knobber::systemVolumeChanged(QAction* sender)
{
    if (!sender)
        return;
    const double setting = sender->data().toDouble();
    // The volume uses the whole part, while the record keeps the fraction: 7.5 sets step 7 and
    // stores 0.75.
    audio()->setVolume(outputVolume(volForSetting(int(setting))));
    // "Min" sets the quietest audible volume and records 0, not a negative volume.
    updateSystemVolumeDefault(std::max(0.0, setting / 10.0));
    audio()->beep();
}

void Knobber::alertVolumeChanged(QAction* sender)
{
    if (!sender)
        return;
    const double setting = sender->data().toDouble();
    audio()->setAlertVolume(outputVolume(volForSetting(int(setting))));
    updateAlertVolumeDefault(std::max(0.0, setting / 10.0));
    audio()->beep();
}

void Knobber::addSection(QMenu* menu, bool alert, int levels, int current)
{
    QAction* header = menu->addAction(alert ? QStringLiteral("Alert Volume") : QStringLiteral("System Volume"));
    header->setEnabled(false);
    const auto action = alert ? &Knobber::alertVolumeChanged : &Knobber::systemVolumeChanged;
    auto add = [&](const QString& title, double setting, bool mark) {
        QAction* item = menu->addAction(title);
        item->setData(setting);
        setTarget(item, this, action);
        if (mark)
            setState(item, OnState);
    };
    bool marked = current == 10;
    add(QStringLiteral("    Max"), 10.0, marked);
    // With 5 levels the items are Max, 3, 2, 1 and Min, set to 10, 7.5, 5, 2.5 and -1; an alert
    // section ends in Mute with 0.
    for (int i = levels - 2; i >= 0; --i) {
        const QString title = i > 0 ? QStringLiteral("    %1").arg(i)
                                    : (alert ? QStringLiteral("    Mute") : QStringLiteral("    Min"));
        // i * 10 / (N - 1) is exact wherever the step is a whole number.
        const double setting = i > 0 ? i * 10.0 / (levels - 1) : (alert ? 0.0 : -1.0);
        // Marks the highest step not above the level, just once per section. Levels were cut, so 7
        // may stand for 7.99 and matches 7.5, while 0.99 instead of 1 keeps level 0 from matching
        // a step at 1. A level of 1 with step 1 at 2.5 still marks that step rather than Min or
        // Mute.
        const bool mark = !marked && (i == 0 || setting <= current + 0.99 || (i == 1 && current > 0));
        marked = marked || mark;
        add(title, setting, mark);
    }
}

std::shared_ptr<QMenu> Knobber::menu()
{
    const int system = currentSysVolume();
    const int alert = currentAlertVolume();
    auto built = std::make_shared<QMenu>(QStringLiteral("Volume"));
    const int sysTicks = normalisedLevels(appDefaultForKey(kSystemLevelsKey));
    const int alertTicks = normalisedLevels(appDefaultForKey(kAlertLevelsKey));
    if (alertTicks > 0)
        addSection(built.get(), true, alertTicks, alert);
    if (sysTicks > 0)
        addSection(built.get(), false, sysTicks, system);
    setMenu(built);
    return Dockling::menu();
}
