/*
 * Builds the file list of a show and moves through it one step at a time. Every move goes through
 * moveFrom() to showFrom(), which shows a movie at once but needs a decoded picture for an image;
 * without one it records the target and stops, and decoded() later resumes it with the stored
 * direction and end action. Decoding runs on a worker, while members are changed only on this
 * object's thread, through queued calls. After each arrival the neighbour in the same direction is
 * decoded ahead.
 */
#include "PictavoController.h"

#include "BoundedFile.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const QString autoSlideKey = QStringLiteral("autoSlideValue");

// Appends to out in the name order of each folder, folders and files mixed: a.png, b/1.png, c.png.
// The relative path grows with the depth while root stays fixed.
void scan(const QString& root, const QString& relative, QStringList& out)
{
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString extension = entry.suffix().toLower();
        // Tested before the folder check, so a folder with such a suffix is never entered.
        if (extension == QLatin1String("rtfd") || extension == QLatin1String("app"))
            continue;
        const QString path = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // Linked folders are not entered, so a link back up cannot loop.
            if (!entry.isSymLink())
                scan(root, path, out);
            continue;
        }
        if (PictavoController::whatIsIt(entry.fileName()) != FileKind::Other)
            out << root + QLatin1Char('/') + path;
    }
}

} // namespace

PictavoController::PictavoController(UserDefaults& defaults, SlideshowTimer& timer, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_timer(timer)
{
    // One thread means one full decode in memory at a time, with results arriving in the order
    // they were asked for.
    m_decoders.setMaxThreadCount(1);
}

PictavoController::~PictavoController()
{
    // The workers post their results to this object: they end before it does.
    m_decoders.waitForDone();
}

void PictavoController::awake()
{
    // A stored 0 counts as position 1, which storeSliderPosition() keeps by removing the key; 25
    // becomes 10 and -3 becomes 1. The timer is not started here.
    const qint64 stored = m_defaults.integerForKey(autoSlideKey);
    // Settings come from outside: keep the position on the slider's scale.
    m_slider = int(std::clamp<qint64>(stored == 0 ? 1 : stored, 1, 10));
    emit sliderPositionChanged(m_slider);
    m_status = tr("No slideshow");
    emit statusChanged();
}

FileKind PictavoController::whatIsIt(const QString& path)
{
    static const QStringList images = {"tif", "tiff", "jpg", "jpeg", "gif", "png", "bmp", "eps"};
    static const QStringList movies = {"mov", "moov", "mpg", "mpeg"};
    // Only the part after the last dot counts, in lower case: "IMG.JPG" is an image, "a.png.txt"
    // is neither kind.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (images.contains(extension))
        return FileKind::Image;
    if (movies.contains(extension))
        return FileKind::Movie;
    return FileKind::Other;
}

QStringList PictavoController::getFiles(const QString& folder)
{
    QStringList files;
    QString root = folder;
    // Trailing slashes go because scan() adds its own: "/pics//" becomes "/pics". A lone "/" is
    // kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    scan(root, QString(), files);
    return files;
}

int PictavoController::secondsForPosition(int position)
{
    static const int table[] = {0, 5, 10, 15, 20, 25, 30, 60, 120, 300};
    // The table is indexed from 0, so position 3 reads entry 2 and gives 10 seconds.
    if (position < 1 || position > 10)
        return -1;
    return table[position - 1];
}

void PictavoController::load(const std::optional<QString>& folder)
{
    m_test = false;
    m_files.clear();
    m_total = 0;
    m_current = 0;
    // Dropping the target and the kept picture cuts the new show off from the old one; decoded()
    // ignores a late result whose path is not in the new list.
    m_target = -1;
    m_aheadPath.clear();
    m_ahead = {};
    m_skipped.clear();
    clearShown();
    setNote(QString());
    if (!folder)
        return;

    m_files = getFiles(*folder);
    m_total = int(m_files.size());
    m_test = true;
    m_folderName = QDir(*folder).dirName();
    if (m_total == 0)
        setNote(tr("There are no pictures or movies in “%1”.").arg(m_folderName));
    else
        moveFrom(0, 1, AtTheEnd::SayNoneOfTheShow);
    // The first picture may still be decoding, so the position, such as "1/12", is set here
    // without waiting for arrive().
    updateTitle();
    emit showStarted();
    changeSliderTime(m_slider);
}

void PictavoController::nextFile()
{
    // A move made while a picture decodes counts from the file being reached.
    const int from = m_target >= 0 ? m_target : m_current;
    // The skip list covers one navigation, so it starts empty with each step of the user or the
    // timer.
    m_skipped.clear();
    setNote(QString());
    moveFrom(from + 1, 1, AtTheEnd::Beep);
}

void PictavoController::previousFile()
{
    const int from = m_target >= 0 ? m_target : m_current;
    m_skipped.clear();
    setNote(QString());
    moveFrom(from - 1, -1, AtTheEnd::Beep);
}

void PictavoController::movieFailed(const QString& reason)
{
    // A failure that comes while a move is under way is dropped, since the movie is being left
    // anyway.
    if (m_shownKind != FileKind::Movie || m_target >= 0)
        return;
    // A first failure can be the media framework's, not the file's (a first movie after start).
    if (!m_movieRetried) {
        m_movieRetried = true;
        qWarning().noquote() << "Pictavo: trying" << m_shownPath << "again -" << reason;
        emit movieRetried();
        return;
    }
    DecodedImage failure;
    failure.error = reason;
    addSkipNote(m_shownPath, failure);
    // If nothing further can be shown, the screen is cleared, so the broken movie does not stay as
    // the shown file.
    moveFrom(m_current + m_step, m_step, AtTheEnd::ClearTheScreen);
}

void PictavoController::moveFrom(int index, int step, AtTheEnd atTheEnd)
{
    // Direction and end action are stored because the search may pause for a decode and go on from
    // decoded(). Clearing the target cancels a move still waiting.
    m_step = step;
    m_atTheEnd = atTheEnd;
    m_target = -1;
    showFrom(index);
}

// Walks from index by m_step until a file is shown, a decode is awaited or the list ends. An
// unreadable file is noted and passed over, so one call can skip several.
void PictavoController::showFrom(int index)
{
    for (; index >= 0 && index < m_files.size(); index += m_step) {
        const QString path = m_files.at(index);
        if (whatIsIt(path) == FileKind::Movie) {
            // The media framework opens the file itself, and would wait on a pipe for ever.
            if (QString why; !BoundedFile::check(path, &why)) {
                addSkipNote(path, {QImage(), why});
                continue;
            }
            m_shownImage = QImage();
            m_shownKind = FileKind::Movie;
            m_shownPath = path;
            m_movieRetried = false;
            // Sent before arrive(), so listeners still see the previous current() here. A movie
            // failure has to be reported after this call returns, or the skip would count from the
            // old position.
            emit shownChanged();
            arrive(index);
            return;
        }
        if (m_aheadPath != path) {
            // Decoded on the worker; decoded() goes on from here.
            m_target = index;
            decode(path);
            return;
        }
        // The kept picture is taken out, not copied, so it serves one move; stepping back to it
        // decodes it again.
        const DecodedImage picture = std::exchange(m_ahead, {});
        m_aheadPath.clear();
        if (picture.image.isNull()) {
            addSkipNote(path, picture);
            continue;
        }
        m_shownImage = picture.image;
        m_shownKind = FileKind::Image;
        m_shownPath = path;
        emit shownChanged();
        arrive(index);
        return;
    }
    // Reached when the list ends in this direction. With Beep, the shown file and the position
    // stay as they were.
    switch (m_atTheEnd) {
    case AtTheEnd::Beep:
        emit beeped();
        break;
    case AtTheEnd::SayNoneOfTheShow:
        setNote(tr("None of the %n file(s) in “%1” could be shown.", nullptr, m_total).arg(m_folderName));
        break;
    case AtTheEnd::ClearTheScreen:
        clearShown();
        break;
    }
}

void PictavoController::arrive(int index)
{
    m_target = -1;
    m_current = index;
    updateTitle();
    prefetchAfter(index);
}

void PictavoController::decode(const QString& path)
{
    // A path already on the worker is not queued twice. If it was being decoded ahead and is now
    // the target, its result is picked up as wanted.
    if (m_decoding.contains(path))
        return;
    m_decoding << path;
    // Copied here so the worker reads no member; decoded() compares it with the display size of
    // that moment.
    const QSize bound = m_displaySize;
    m_decoders.start([this, path, bound] {
        const DecodedImage result = ImageDecoder::decode(path, bound);
        QMetaObject::invokeMethod(this, [this, path, bound, result] { decoded(path, bound, result); },
                                  Qt::QueuedConnection);
    });
}

void PictavoController::decoded(const QString& path, const QSize& bound, const DecodedImage& result)
{
    // Removed first, because decode() below would otherwise take the path for one still running
    // and return.
    m_decoding.removeOne(path);
    const bool wanted = m_target >= 0 && m_target < m_files.size() && m_files.at(m_target) == path;
    if (bound != m_displaySize) {
        // A result for an old display size is dropped, and only the picture the show waits for is
        // decoded again.
        if (wanted)
            decode(path);
        return;
    }
    if (!wanted && !m_files.contains(path))
        return; // from a show that was replaced
    // Even the wanted picture goes through this slot: showFrom() finds its path here and shows or
    // skips it without a new decode.
    m_aheadPath = path;
    m_ahead = result;
    if (wanted)
        showFrom(std::exchange(m_target, -1));
}

QString PictavoController::prefetchedPath() const
{
    // A running decode counts as ahead only if it is not the one the show is waiting for.
    for (const QString& path : m_decoding) {
        if (m_target < 0 || m_files.value(m_target) != path)
            return path;
    }
    return m_aheadPath;
}

void PictavoController::prefetchAfter(int index)
{
    // After a step back from file 5 to 4, this is file 3. Movies are left out, as the player opens
    // them itself.
    const int next = index + m_step;
    if (next >= 0 && next < m_files.size() && whatIsIt(m_files.at(next)) == FileKind::Image
        && m_aheadPath != m_files.at(next))
        decode(m_files.at(next));
}

void PictavoController::clearShown()
{
    m_target = -1;
    m_shownImage = QImage();
    m_shownKind = FileKind::Other;
    m_shownPath.clear();
    emit shownChanged();
}

void PictavoController::updateTitle()
{
    if (m_total == 0)
        return;
    m_status = QStringLiteral("%1/%2").arg(m_current + 1).arg(m_total);
    emit statusChanged();
}

void PictavoController::setSliderPosition(int position)
{
    const int previous = m_slider;
    // Set before the signal, so a slider that echoes the value back finds it already applied.
    m_slider = std::clamp(position, 1, 10);
    emit sliderPositionChanged(m_slider);
    changeSliderTime(m_slider);
    // Written as it changes, so a failed write is told while the user is there to see it.
    if (m_slider != previous)
        storeSliderPosition();
}

void PictavoController::storeSliderPosition()
{
    if (m_slider == 1)
        m_defaults.removeObjectForKey(autoSlideKey);
    else
        m_defaults.setInteger(autoSlideKey, m_slider);
}

void PictavoController::changeSliderTime(int position)
{
    const int seconds = secondsForPosition(position);
    // A position off the scale leaves the timer as it is.
    if (seconds < 0)
        return;
    if (seconds == 0) {
        m_timer.stop();
        m_timerSeconds = 0;
        m_timerIsActive = false;
        emit timerActiveChanged(false);
        return;
    }
    startTimerWithSecs(seconds);
}

void PictavoController::startTimerWithSecs(int seconds)
{
    m_timer.stop();
    m_timerSeconds = std::clamp(seconds, minimumTimerSeconds, maximumTimerSeconds);
    m_timer.startRepeating(m_timerSeconds, [this] { nextFileTimer(); });
    m_timerIsActive = true;
    emit timerActiveChanged(true);
}

void PictavoController::nextFileTimer()
{
    nextFile();
}

void PictavoController::applicationWillTerminate()
{
    storeSliderPosition();
    // A write that failed while running gets a last try.
    m_defaults.synchronize();
}

void PictavoController::setDisplaySize(const QSize& size)
{
    if (size.isValid() && !size.isEmpty())
        m_displaySize = size;
}

void PictavoController::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    emit noteChanged();
}

// The skipped files' names, the first ones when there are very many.
QString PictavoController::skippedNames() const
{
    constexpr int kMostNamed = 20;
    QStringList names;
    for (const QString& name : m_skipped.mid(0, kMostNamed))
        names << QStringLiteral("“%1”").arg(name);
    QString text = names.join(QStringLiteral(", "));
    if (m_skipped.size() > kMostNamed)
        text += tr(" and %n more", nullptr, int(m_skipped.size()) - kMostNamed);
    return text;
}

void PictavoController::addSkipNote(const QString& path, const DecodedImage& result)
{
    const QString name = QFileInfo(path).fileName();
    qWarning().noquote() << "Pictavo: skipped" << path << "-" << result.error;
    m_skipped << name;
    // A single skip gets its own reason; from the second one in the same navigation the note
    // becomes a count with names.
    if (m_skipped.size() == 1 && result.refusedSize.isValid())
        setNote(tr("Skipped “%1”: at %2 × %3 pixels it is too large to show.")
                    .arg(name)
                    .arg(result.refusedSize.width())
                    .arg(result.refusedSize.height()));
    else if (m_skipped.size() == 1)
        setNote(tr("Skipped “%1”: it could not be read.").arg(name));
    else
        setNote(tr("Skipped %1 files that could not be read: %2.").arg(m_skipped.size()).arg(skippedNames()));
}
