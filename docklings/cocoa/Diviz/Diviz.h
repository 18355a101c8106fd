#pragma once

#include "Dockling.h"

class AudioService;

// Sets the default output's level in seven steps, "0" to "6", where "0" mutes it. Its tile shows a
// fixed picture. It marks the step last chosen, and nothing until one was chosen.
class Diviz : public Dockling
{
    Q_OBJECT
public:
    Diviz();
    ~Diviz() override;

    // The sound output to drive (tests use their own); the process's shared one otherwise.
    void setAudio(AudioService* audio) { m_audio = audio; }
    AudioService* audio() const;

    void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window) override;
    // Always: the menu is built anew at every request.
    bool isMenuChanged() const override { return true; }
    std::shared_ptr<QMenu> menu() override;
    void itemSelected(QAction* sender);

    bool isMute() const { return m_isMute; }
    bool volumeSet() const { return m_volumeSet; }
    float volumeLevel() const { return m_volumeLevel; }

private:
    AudioService* m_audio = nullptr;
    bool m_isMute = false;
    bool m_volumeSet = false;
    float m_volumeLevel = 0.0f;
};
