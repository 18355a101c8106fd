/*
 * Wires the audio-CD player to the tile: it builds the services, loads settings, draws the icon
 * and turns menu commands into calls on the drives, the volume window and the lookup settings.
 * Control comes in three ways: Init() and Dispose() bracket the working life, GetMenu() and
 * DoMenu() serve clicks, and the mounted signal leads to DiskMounted(). mLooping and mAutoPlay
 * mirror the stored defaults, and the loop flag is also pushed into the drives. GetMenu() fills
 * the drive and track lists that later track commands index.
 */
#include "CAudioCDDockling.h"

#include "AudioService.h"
#include "CDocklingMenu.h"
#include "UserDefaults.h"

#include <cstdio>

const QString CAudioCDDockling::kIdentifier = QStringLiteral("com.vintrel.dockling.cdaudio");

namespace {

const carbon::FourCC kDockIcon = carbon::fourCC("dock");
const QString kLoopingKey = QStringLiteral("Looping");
const QString kAutoPlayKey = QStringLiteral("AutoPlay");
// Extra folders whose entries are audio-CD volumes, besides the desktop's mount folders.
const QString kRootsKey = QStringLiteral("VolumeRoots");

} // namespace

CAudioCDDockling::CAudioCDDockling() : CAudioCDDockling(Services{}) {}

// Construction order follows the dependencies: the defaults supply the extra volume roots, the
// player needs the audio service and the volumes, and the drives need volumes, player and cache. A
// service passed in is used as it is, so a given volumes object can be combined with the
// dockling's own player.
CAudioCDDockling::CAudioCDDockling(Services inServices)
    : mRes(kIdentifier), mAboutBox(kIdentifier), mLookupPrefs(kIdentifier)
{
    mDefaults = std::make_unique<UserDefaults>(kIdentifier);
    mAudio = inServices.audio ? inServices.audio : &AudioService::shared();
    if (inServices.volumes) {
        mVolumes = inServices.volumes;
    } else {
        AudioCDVolumes::Options options;
        // Entries that are not strings, or are empty, are skipped, so one bad element does not
        // spoil the rest of the list.
        for (const QVariant& root : mDefaults->arrayForKey(kRootsKey))
            if (root.typeId() == QMetaType::QString && !root.toString().isEmpty())
                options.roots.append(root.toString());
        mOwnVolumes = std::make_unique<AudioCDVolumes>(options);
        mVolumes = mOwnVolumes.get();
    }
    if (inServices.player) {
        mPlayer = inServices.player;
    } else {
        mOwnPlayer = std::make_unique<AudioTrackPlayer>(*mAudio, *mVolumes);
        mPlayer = mOwnPlayer.get();
    }
    std::shared_ptr<CDDBCache> cache = inServices.cache;
    if (!cache)
        cache = std::make_shared<CDDBCache>(CDocklingThread::ThreadLock());
    mAudioDrives = std::make_unique<CAudioCDDrives>(*mVolumes, *mPlayer, cache);
    mVolume = std::make_unique<CAudioCDVolume>(kIdentifier, *mAudio);
}

CAudioCDDockling::~CAudioCDDockling()
{
    // The drives (and the lookups they run) go before the player and volumes they use.
    mAudioDrives.reset();
}

// Runs the steps as a chain: the first failure skips those after it and becomes the result.
// Autoplay comes last, so a mount cannot reach DiskMounted() before the lookup settings, the loop
// flag and the icon are in place.
carbon::Status CAudioCDDockling::Init(int32_t inWindow)
{
    carbon::Status status = mAboutBox.Init();
    if (status == carbon::kNoErr)
        status = mLookupPrefs.Init();
    if (status == carbon::kNoErr)
        status = mVolume->Init();
    if (status == carbon::kNoErr)
        status = LoadPreferences();
    if (status == carbon::kNoErr)
        status = InitializeIcon(inWindow);
    if (status == carbon::kNoErr)
        status = InitializeAutoPlay();
    if (status != carbon::kNoErr) {
        std::printf("Discdeck failed to initialize with error %d\n", int(status));
        std::fflush(stdout);
    }
    return status;
}

// Playback stops first, while the rest is still set up. The mount connection is cut last.
void CAudioCDDockling::Dispose()
{
    mAudioDrives->StopSong();
    mDefaults->synchronize();
    mAboutBox.Dispose();
    mLookupPrefs.Dispose();
    mVolume->Dispose();
    DisposeIcon();
    DisposeAutoPlay();
}

carbon::Status CAudioCDDockling::LoadPreferences()
{
    UserDefaults::Batch batch(*mDefaults);
    // A stored value counts only if its type is Bool. A missing key, or one holding a number such
    // as 1, becomes false and is written back, so after this call both keys hold a Bool.
    for (auto [key, member] : {std::pair{kLoopingKey, &mLooping}, std::pair{kAutoPlayKey, &mAutoPlay}}) {
        const QVariant value = mDefaults->objectForKey(key);
        if (value.typeId() == QMetaType::Bool) {
            *member = value.toBool();
        } else {
            *member = false;
            mDefaults->setBool(key, false);
        }
    }
    // The drives keep their own copy of the loop flag, which NextSong() and PrevSong() read. It
    // must be pushed here and in DoMenu() whenever mLooping changes.
    mAudioDrives->SetLoop(mLooping);
    return carbon::kNoErr;
}

carbon::Status CAudioCDDockling::InitializeIcon(int32_t inWindow)
{
    carbon::Status status = mIconView.Init(inWindow);
    if (status == carbon::kNoErr)
        status = mRes.RegisterIcon(QStringLiteral("cdaudiodock"), kDockIcon, 0, nullptr);
    if (status == carbon::kNoErr) {
        // Set before plotting, so that DisposeIcon() also unregisters an icon that was registered
        // but failed to plot.
        mIconRegistered = true;
        status = mIconView.PlotIcon(kDockIcon, mRes.GetCreator(), false, nullptr, 0, 0);
    }
    return status;
}

void CAudioCDDockling::DisposeIcon()
{
    if (mIconRegistered)
        mRes.UnregisterIcon(kDockIcon, 0);
    mIconRegistered = false;
    mIconView.Dispose();
}

carbon::Status CAudioCDDockling::InitializeAutoPlay()
{
    // The test keeps a second call from connecting twice, which would handle each mount twice. The
    // connection is tied to mVolumes while the lambda uses this, so DisposeAutoPlay() has to cut
    // it before the dockling goes away.
    if (!mMountWatch)
        mMountWatch = QObject::connect(mVolumes, &AudioCDVolumes::mounted, mVolumes,
                                       [this](int refNum) { DiskMounted(int16_t(refNum)); });
    return carbon::kNoErr;
}

void CAudioCDDockling::DisposeAutoPlay()
{
    QObject::disconnect(mMountWatch);
    // Clearing the handle lets InitializeAutoPlay() connect again later.
    mMountWatch = {};
}

carbon::Status CAudioCDDockling::DiskMounted(int16_t inRefNum)
{
    // The lookup starts before playback and its status is dropped, so a failed lookup does not
    // hold back autoplay. The result is that of AutoPlay(), or kNoErr when autoplay is off.
    if (mLookupPrefs.GetEnableNetLookups())
        mAudioDrives->DoNetLookupForDrive(inRefNum, mLookupPrefs.GetServer(), mLookupPrefs.GetPort());
    return mAutoPlay ? mAudioDrives->AutoPlay(inRefNum) : carbon::kNoErr;
}

// Built afresh on each call, so marks and tracks match the current state. Mark 2 goes with a
// setting that is on, 0 with one that is off. AddTracks() also recounts the drives.
plist_t CAudioCDDockling::GetMenu()
{
    CDocklingMenu menu;
    menu.AddItem(QStringLiteral("About..."), kAbout, true, 0);
    menu.AddSeparator();
    menu.AddItem(QStringLiteral("Loop"), kLoop, true, mLooping ? 2 : 0);
    menu.AddItem(QStringLiteral("Autoplay"), kAutoPlay, true, mAutoPlay ? 2 : 0);
    menu.AddItem(QStringLiteral("CDDB Options..."), kOptions, true, 0);
    menu.AddItem(QStringLiteral("Volume..."), kVolume, true, 0);
    menu.AddSeparator();
    mAudioDrives->AddTracks(menu, mLookupPrefs.GetEnableNetLookups(), mLookupPrefs.GetServer(), mLookupPrefs.GetPort());
    return menu.GetMenu();
}

void CAudioCDDockling::DoMenu(int32_t inCommand)
{
    switch (inCommand) {
    case kAbout:
        mAboutBox.ShowAboutBox();
        return;
    case kLoop:
        mLooping = !mLooping;
        mDefaults->setBool(kLoopingKey, mLooping);
        mAudioDrives->SetLoop(mLooping);
        return;
    case kAutoPlay:
        mAutoPlay = !mAutoPlay;
        mDefaults->setBool(kAutoPlayKey, mAutoPlay);
        return;
    case kOptions:
        mLookupPrefs.ShowOptions();
        return;
    case kPrevious:
        mAudioDrives->PrevSong();
        return;
    case kNext:
        mAudioDrives->NextSong();
        return;
    case kStop:
        mAudioDrives->StopSong();
        return;
    case kPlayPause:
        mAudioDrives->PlayPause();
        return;
    case kEject:
        mAudioDrives->Eject();
        return;
    case kVolume:
        mVolume->ToggleVolumeWindow();
        return;
    default:
        break;
    }
    // What the switch leaves over is split by range: 52 selects drive 2 and 103 plays song 3, both
    // counted from zero. Numbers below 50 that match no case do nothing. The disc test must come
    // first, with its upper bound, because tracks start at 100.
    if (inCommand >= kFirstDisc && inCommand <= 99)
        mAudioDrives->SelectDrive(inCommand - kFirstDisc);
    else if (inCommand >= kFirstTrack)
        mAudioDrives->PlaySong(inCommand - kFirstTrack);
}
