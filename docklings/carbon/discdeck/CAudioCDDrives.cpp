/*
 * Keeps the list of mounted audio CDs, writes their tracks into the menu and plays them through
 * the player. CountAudioCDDrives() refreshes the lists, AddDriveTracks() walks one disc and sets
 * mMaxSongs, and PlaySong() turns a song index back into a file through FindSongSpec(). A song
 * index counts just the .aiff entries from zero, so both walks must filter and order the entries
 * alike. While a song is open, a repeating timer polls the player and moves on with NextSong().
 */
#include "CAudioCDDrives.h"

#include "CDTableOfContents.h"
#include "CDocklingMenu.h"
#include "TrackPlayer.h"

#include <algorithm>


namespace {

const QString kTrackExtension = QStringLiteral(".aiff");
constexpr qint64 kBytesPerFrame = 2352;
// Looked-up titles can be any length; a menu as wide as the screen helps nobody.
constexpr qsizetype kMaxTitleLength = 60;

// Limits a title to 60 UTF-16 units, ellipsis included: one of 61 units becomes its first 59 plus
// the ellipsis. If the cut would fall inside a surrogate pair, the whole pair is dropped, leaving
// 58 plus the ellipsis.
QString elided(const QString& inTitle)
{
    if (inTitle.size() <= kMaxTitleLength)
        return inTitle;
    qsizetype keep = kMaxTitleLength - 1;
    if (inTitle.at(keep - 1).isHighSurrogate())
        --keep;
    return inTitle.left(keep) + QChar(0x2026);
}

// "<n> Audio Track.aiff": the number the disc gives the track; CDDB titles are indexed by it.
int TrackNumberOf(const QString& inName, int inFallback)
{
    qsizetype digits = 0;
    // Reading up to three digits lets a number such as 100 be seen as out of range and replaced by
    // the fallback, instead of being read as 10.
    while (digits < inName.size() && digits < 3 && inName.at(digits).isDigit())
        ++digits;
    bool ok = false;
    const int number = digits > 0 ? inName.left(digits).toInt(&ok) : 0;
    return ok && number >= 1 && number <= 99 ? number : inFallback;
}

// CDDB numbers titles by the track's place in the table of contents.
int TitleIndexOf(const std::optional<CDDBDiscInfo>& inInfo, int inNumber)
{
    // On a disc whose contents list tracks 3, 4 and 5, track 4 has title index 1. Without a disc
    // record, or if the number is not listed, tracks are taken to start at 1, which gives index 3.
    if (inInfo)
        for (uint32_t i = 0; i < inInfo->numTracks; ++i)
            if (inInfo->numbers[i] == inNumber)
                return int(i);
    return inNumber - 1;
}

// "01 - [03:25] - " without printf: the menu writes one per track on every click.
void TwoDigits(QString& text, long value)
{
    if (value >= 0 && value < 100) {
        text += QChar(char16_t(u'0' + value / 10));
        text += QChar(char16_t(u'0' + value % 10));
    } else {
        text += QString::number(value);
    }
}

} // namespace

CAudioCDDrives::CAudioCDDrives(AudioCDVolumes& inVolumes, TrackPlayer& inPlayer, std::shared_ptr<CDDBCache> inCache)
    : mVolumes(inVolumes), mPlayer(inPlayer), mCDDB(inVolumes, std::move(inCache))
{
}

CAudioCDDrives::~CAudioCDDrives()
{
    // A virtual call in a destructor runs this class's own version. It closes the player through a
    // reference, so the player must still exist here.
    StopSong();
}

bool CAudioCDDrives::IsPlaying() const
{
    return mPlayer.IsOpen();
}

carbon::Status CAudioCDDrives::CountAudioCDDrives()
{
    // The selection is remembered by reference number, because positions shift as discs come and
    // go. With drives 5 and 8 and the second selected, removing 5 moves the selection to index 0,
    // still drive 8. If the selected disc is gone, the first one takes over.
    const bool hadSelection = !mRefNumList.empty() && mSelectedDrive >= 0 && size_t(mSelectedDrive) < mRefNumList.size();
    const int16_t selected = hadSelection ? mRefNumList[size_t(mSelectedDrive)] : 0;
    mRefNumList.clear();
    mVolumeList.clear();
    bool found = false;
    for (const AudioCDVolume& volume : mVolumes.volumes()) {
        if (hadSelection && volume.refNum == selected) {
            mSelectedDrive = int32_t(mRefNumList.size());
            found = true;
        }
        mRefNumList.push_back(volume.refNum);
        mVolumeList.push_back(volume);
    }
    if (!found)
        mSelectedDrive = 0;
    return carbon::kNoErr;
}

void CAudioCDDrives::AddTracks(CDocklingMenu& inMenu, bool inEnableCDDBLookups, const QString& inServer, uint16_t inPort)
{
    if (CountAudioCDDrives() != carbon::kNoErr)
        return;
    if (mVolumeList.empty()) {
        inMenu.AddItem(QStringLiteral("No AudioCD found"), 0, false, 0);
        return;
    }
    if (mSelectedDrive < 0 || size_t(mSelectedDrive) >= mVolumeList.size())
        mSelectedDrive = 0;
    for (size_t i = 0; i < mVolumeList.size(); ++i) {
        QString title;
        // LookupDrive() leaves its record in mCDDB, and GetAlbumName() reads it from there, so the
        // two calls must stay together. A failed lookup or an empty album name falls back to the
        // volume's name.
        if (mCDDB.LookupDrive(mVolumeList[i], !inEnableCDDBLookups, inServer, inPort) == carbon::kNoErr)
            title = mCDDB.GetAlbumName();
        if (title.isEmpty())
            title = mVolumeList[i].name;
        // These literals, and those of the items below, must equal the values in
        // CAudioCDDockling::Command: 50 is kFirstDisc, 9 is kEject, and so on.
        inMenu.AddItem(elided(title), 50 + int32_t(i), true, int32_t(i) == mSelectedDrive ? 2 : 0);
    }
    inMenu.AddSeparator();
    // The selected disc's record stays in mCDDB for its track titles.
    mCDDB.LookupDrive(mVolumeList[size_t(mSelectedDrive)], !inEnableCDDBLookups, inServer, inPort);
    if (AddDriveTracks(mSelectedDrive, &inMenu, true) != carbon::kNoErr)
        return;
    inMenu.AddSeparator();
    inMenu.AddItem(QStringLiteral("Eject"), 9, true, 0);
    inMenu.AddSeparator();
    inMenu.AddItem(QStringLiteral("Previous Track"), 5, true, 0);
    inMenu.AddItem(QStringLiteral("Next Track"), 6, true, 0);
    inMenu.AddItem(QStringLiteral("Stop"), 7, true, 0);
    inMenu.AddItem(IsPlaying() && !mPaused ? QStringLiteral("Pause") : QStringLiteral("Play"), 8, true, 0);
}

// Walks a disc's entries, counting its songs and, if asked, adding them to the menu. Before a menu
// walk mCDDB must hold this disc's record, as data tracks and titles come from it. AutoPlay()
// passes no menu and wants just the count.
carbon::Status CAudioCDDrives::AddDriveTracks(int32_t inDriveIndex, CDocklingMenu* inMenu, bool inAddToMenu)
{
    if (inDriveIndex < 0 || size_t(inDriveIndex) >= mVolumeList.size())
        return carbon::kParamErr;
    // Data tracks are not in the folder; they are shown in their place, without a command.
    QList<int> dataTracks;
    if (inAddToMenu && mCDDB.DiscInfo()) {
        const CDDBDiscInfo& info = *mCDDB.DiscInfo();
        for (uint32_t i = 0; i < info.numTracks; ++i)
            if (info.data[i])
                dataTracks.append(info.numbers[i]);
        std::sort(dataTracks.begin(), dataTracks.end());
    }
    qsizetype nextData = 0;
    int32_t counter = 0;
    for (const AudioCDEntry& entry : mVolumes.entries(mVolumeList[size_t(inDriveIndex)])) {
        if (inAddToMenu && entry.name.endsWith(kTrackExtension)) {
            const int number = TrackNumberOf(entry.name, counter + 1);
            // Merges the sorted data tracks in by number. If track 1 is data and the first file is
            // track 2, the data item is written before it. Data tracks numbered after the last
            // file are added once the walk ends.
            while (nextData < dataTracks.size() && dataTracks[nextData] < number)
                AppendDataTrack(inMenu, dataTracks[nextData++]);
        }
        // The counter moves on for .aiff entries alone, in both modes. Data tracks do not raise
        // it, so menu commands and song indexes stay in step with FindSongSpec().
        if (inAddToMenu ? AppendTrack(inMenu, entry.name, entry.size, counter) : entry.name.endsWith(kTrackExtension))
            ++counter;
    }
    while (nextData < dataTracks.size())
        AppendDataTrack(inMenu, dataTracks[nextData++]);
    // This is the index of the last song, not a count: 11 for twelve songs, and -1 for a disc
    // without any.
    mMaxSongs = counter - 1;
    return carbon::kNoErr;
}

void CAudioCDDrives::AppendDataTrack(CDocklingMenu* inMenu, int inNumber)
{
    if (!inMenu)
        return;
    QString title = mCDDB.GetTrackName(TitleIndexOf(mCDDB.DiscInfo(), inNumber));
    if (title.isEmpty())
        title = QStringLiteral("Data Track");
    QString name;
    TwoDigits(name, inNumber);
    name += QLatin1String(" - ");
    name += elided(title);
    inMenu->AddItem(name, 0, false, 0);
}

bool CAudioCDDrives::AppendTrack(CDocklingMenu* inMenu, const QString& inName, qint64 inSize, int32_t inIndex)
{
    if (!inName.endsWith(kTrackExtension))
        return false;
    const int number = TrackNumberOf(inName, inIndex + 1);
    QString title = mCDDB.GetTrackName(TitleIndexOf(mCDDB.DiscInfo(), number));
    if (title.isEmpty())
        title = inName.left(inName.size() - kTrackExtension.size());
    const qint64 frames = inSize / kBytesPerFrame;
    // CDConvertLBAToMSF() adds the 150 frames of the two-second lead-in, so they are taken off
    // first to get a plain length. A file of 36162000 bytes is 15375 frames, passed as 15225, and
    // reads 03:25 at 75 frames a second. The clamp comes before the narrowing to 32 bits.
    const CDMSF time = CDConvertLBAToMSF(int32_t(std::min<qint64>(frames, INT32_MAX) - 150));
    auto twoDigits = TwoDigits;
    QString name;
    // The usual prefix, such as "01 - [03:25] - ", is 15 characters, so 16 plus the title's limit
    // normally avoids growing the string.
    name.reserve(16 + std::min(title.size(), kMaxTitleLength));
    twoDigits(name, long(number));
    name += QLatin1String(" - [");
    twoDigits(name, long(time.minute));
    name += u':';
    twoDigits(name, long(time.second));
    name += QLatin1String("] - ");
    name += elided(title);
    // Mark 3 shows the open song, also while it is paused, because IsPlaying() means that the
    // player is open.
    if (inMenu)
        inMenu->AddItem(name, 100 + inIndex, true,
                        IsPlaying() && inIndex == mPlayingSong ? 3 : 0);
    return true;
}

// Finds the file for a song index by counting .aiff entries of the selected disc. A negative or
// too large index gives kFileNotFoundErr and leaves outSpec untouched.
carbon::Status CAudioCDDrives::FindSongSpec(int32_t inSongIndex, AudioCDEntry* outSpec)
{
    if (mSelectedDrive < 0 || size_t(mSelectedDrive) >= mVolumeList.size())
        return carbon::kFileNotFoundErr;
    int32_t counter = 0;
    for (const AudioCDEntry& entry : mVolumes.entries(mVolumeList[size_t(mSelectedDrive)])) {
        if (!entry.name.endsWith(kTrackExtension))
            continue;
        if (counter == inSongIndex) {
            if (outSpec)
                *outSpec = entry;
            return carbon::kNoErr;
        }
        ++counter;
    }
    return carbon::kFileNotFoundErr;
}

carbon::Status CAudioCDDrives::PlaySong(int32_t inSongIndex)
{
    // The old song is closed before the new one is looked up, so a bad index or a failed open
    // leaves playback stopped.
    StopSong();
    AudioCDEntry entry;
    carbon::Status status = FindSongSpec(inSongIndex, &entry);
    if (status != carbon::kNoErr)
        return status;
    // Indexing the list is valid because FindSongSpec() succeeded, which includes its range check
    // on mSelectedDrive.
    if (!mPlayer.Open(mVolumeList[size_t(mSelectedDrive)], entry))
        return carbon::kFileNotFoundErr;
    status = SetupPlayTimer();
    mPlayingSong = inSongIndex;
    mPaused = false;
    return status;
}

carbon::Status CAudioCDDrives::SetupPlayTimer()
{
    return mTimers.InstallTimer(0.0, 0.25, sPlayTimerCallback, this, &mPlayTimer);
}

void CAudioCDDrives::sPlayTimerCallback(carbon::EventLoopTimerRef, void* inUserData)
{
    if (inUserData)
        static_cast<CAudioCDDrives*>(inUserData)->PlayTimerExpired();
}

void CAudioCDDrives::PlayTimerExpired()
{
    // Paused songs are left alone. NextSong() goes through StopSong(), so this timer is removed
    // while its own callback is running, and PlaySong() installs a new one if another song starts.
    if (IsPlaying() && !mPaused && mPlayer.IsDone())
        NextSong();
}

// Also serves as the reset before each new song. mPlayingSong keeps its old value, so it means
// something only while IsPlaying() is true.
carbon::Status CAudioCDDrives::StopSong()
{
    mPlayer.Close();
    const carbon::Status status = mTimers.RemoveAllTimers();
    mPlayTimer = 0;
    mPaused = false;
    return status;
}

carbon::Status CAudioCDDrives::NextSong()
{
    if (!IsPlaying())
        return PlaySong(0);
    // With twelve songs mMaxSongs is 11, so after song 11 playback starts again at 0 when looping
    // and stops otherwise.
    if (mPlayingSong >= mMaxSongs)
        return mLoop ? PlaySong(0) : StopSong();
    return PlaySong(mPlayingSong + 1);
}

carbon::Status CAudioCDDrives::PrevSong()
{
    // With nothing open, this starts from the end of the disc. If the disc has no songs, mMaxSongs
    // is -1, which FindSongSpec() does not match, so nothing plays.
    if (!IsPlaying())
        return PlaySong(mMaxSongs);
    if (mPlayingSong > 0)
        return PlaySong(mPlayingSong - 1);
    return mLoop ? PlaySong(mMaxSongs) : StopSong();
}

carbon::Status CAudioCDDrives::PlayPause()
{
    if (!IsPlaying())
        return PlaySong(0);
    mPaused = !mPaused;
    mPlayer.SetPaused(mPaused);
    return carbon::kNoErr;
}

carbon::Status CAudioCDDrives::Eject()
{
    // The song is closed first so that the player no longer has a file open on the disc being
    // ejected.
    StopSong();
    if (mSelectedDrive < 0 || size_t(mSelectedDrive) >= mVolumeList.size())
        return carbon::kNoErr;
    mVolumes.eject(mVolumeList[size_t(mSelectedDrive)]);
    return carbon::kNoErr;
}

carbon::Status CAudioCDDrives::AutoPlay(int16_t inRefNum)
{
    // A song that is open, even a paused one, is not interrupted by a newly mounted disc.
    if (IsPlaying())
        return carbon::kNoErr;
    const carbon::Status status = CountAudioCDDrives();
    if (status != carbon::kNoErr)
        return status;
    for (size_t i = 0; i < mRefNumList.size(); ++i) {
        if (mRefNumList[i] != inRefNum)
            continue;
        // Called for its side effect on mMaxSongs, which NextSong() needs if the menu has not been
        // opened for this disc yet.
        const carbon::Status counted = AddDriveTracks(int32_t(i), nullptr, false);
        if (counted != carbon::kNoErr)
            return counted;
        mSelectedDrive = int32_t(i);
        // Nothing is open at this point, so PlayPause() starts song 0.
        return PlayPause();
    }
    return carbon::kNoErr;
}

carbon::Status CAudioCDDrives::DoNetLookupForDrive(int16_t inRefNum, const QString& inServer, uint16_t inPort)
{
    // Recounts first, since a disc that has just been mounted may not be in the lists yet. A
    // reference number that is not found is not an error.
    const carbon::Status status = CountAudioCDDrives();
    if (status != carbon::kNoErr)
        return status;
    for (size_t i = 0; i < mRefNumList.size(); ++i)
        if (mRefNumList[i] == inRefNum)
            return mCDDB.StartNetLookupForDrive(mVolumeList[i], inServer, inPort);
    return carbon::kNoErr;
}

bool CAudioCDDrives::GetPlayTrackAndSeconds(int32_t* outTrack, int32_t* outSeconds) const
{
    if (!IsPlaying())
        return false;
    // This is the song's place among the audio files, counted from 1. On a disc with a data track
    // first it differs from the number shown in the menu.
    if (outTrack)
        *outTrack = mPlayingSong + 1;
    if (outSeconds)
        *outSeconds = int32_t(mPlayer.Seconds());
    return true;
}

void CAudioCDDrives::SelectDrive(int32_t inDrive)
{
    if (inDrive != mSelectedDrive)
        StopSong();
    // The index is stored unchecked. CountAudioCDDrives(), FindSongSpec() and Eject() test its
    // range before using it.
    mSelectedDrive = inDrive;
}
