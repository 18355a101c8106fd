/*
 * Shows a fixed icon and offers a menu of volume steps from 0 to 6. A pick sets mute and volume on
 * the audio service and is remembered, and the next menu built marks it. The mark follows picks
 * made here, not the output's actual volume.
 */
#include "Diviz.h"

#include "AudioService.h"
#include "Bundle.h"

#include <QMenu>
#include <QtDebug>

Diviz::Diviz() = default;
Diviz::~Diviz() = default;

void Diviz::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    Dockling::initWithBundle(bundle, std::move(window));
    showTilePicture(QStringLiteral("icon"), QStringLiteral("tiff"));
    m_volumeSet = false;
}

AudioService* Diviz::audio() const
{
    // An audio service set on the object takes precedence over the shared one.
    return m_audio ? m_audio : &AudioService::shared();
}

void Diviz::itemSelected(QAction* sender)
{
    if (!sender)
        return;
    const int step = sender->data().toString().toInt();
    const float level = float(step) / 6.0f;
    qInfo().noquote() << QString::asprintf("Diviz intLevel is:%f", double(level));
    // Only step 0 mutes, as step 1 is already about 0.167; a later pick above 0 unmutes.
    m_isMute = level < 0.1f;
    // Without an output the calls do nothing.
    audio()->setMuted(m_isMute);
    audio()->setVolume(double(level));
    m_volumeSet = true;
    m_volumeLevel = level;
}

std::shared_ptr<QMenu> Diviz::menu()
{
    auto built = std::make_shared<QMenu>(QStringLiteral("Mute"));
    // The 0.1 makes up for float rounding before truncation: 4.9999 would otherwise mark 4 instead
    // of 5.
    const int marked = int(m_volumeLevel * 6.0f + 0.1);
    for (int i = 0; i <= 6; ++i) {
        const QString title = QString::number(i);
        QAction* item = built->addAction(title);
        item->setData(title);
        setTarget(item, this, &Diviz::itemSelected);
        if (i == marked && m_volumeSet)
            setState(item, OnState);
    }
    setMenu(built);
    return Dockling::menu();
}
