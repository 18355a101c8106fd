#pragma once

#include "Dockling.h"

#include <QVariant>

#include <cstdint>

class AudioService;

// Sets the alert volume (the desktop's event sounds) and the system volume (the default output)
// in steps from its menu, marking the current level of each. A choice sets the volume, records it
// in the global domain's sound settings and plays the alert as feedback.
//
// Settings: "SystemVolumeLevels" and "AlertVolumeLevels" in the domain "Knobber", the number of
// steps of each section (2 to 11; 0 or less leaves the section out; anything else gives 11). The global domain holds
// "com.apple.sound.output.volume" (two numbers, left and right) and "com.apple.sound.beep.volume",
// each 0.0 to 1.0; Knobber writes only these two keys there.
class Knobber : public Dockling
{
    Q_OBJECT
public:
    static constexpr int kDefaultLevels = 11;
    static const QString kDomain;
    static const QString kSystemLevelsKey;
    static const QString kAlertLevelsKey;
    static const QString kOutputVolumeKey;
    static const QString kBeepVolumeKey;

    Knobber();
    ~Knobber() override;

    // The sound output to drive (tests use their own); the process's shared one otherwise.
    void setAudio(AudioService* audio) { m_audio = audio; }
    AudioService* audio() const;

    void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window) override;
    // Always: the marks follow the current volumes.
    bool isMenuChanged() const override { return true; }
    std::shared_ptr<QMenu> menu() override;

    // The current levels 0 to 10: the output's volumes when there is sound output, else the
    // recorded settings.
    int currentSysVolume() const;
    int currentAlertVolume() const;

    QVariant globalDefaultForKey(const QString& key) const;
    QVariant appDefaultForKey(const QString& key) const;
    void updateAlertVolumeDefault(double volume);
    void updateSystemVolumeDefault(double volume);

    // The old Sound Manager's volume for a setting: the right channel in the high 16 bits, the
    // left in the low ones, 0x0100 being full.
    static uint32_t volForSetting(int setting);
    // The number of steps a settings value gives.
    static int normalisedLevels(const QVariant& value);

    void systemVolumeChanged(QAction* sender);
    void alertVolumeChanged(QAction* sender);

private:
    void addSection(QMenu* menu, bool alert, int levels, int current);

    AudioService* m_audio = nullptr;
};
