#include "PictavoController.h"

#include "UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString autoSlideKey = QStringLiteral("autoSlideValue");

void scan(const QString& root, const QString& relative, QStringList& out)
{
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString extension = entry.suffix().toLower();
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
}

void PictavoController::awake()
{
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
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    scan(root, QString(), files);
    return files;
}

int PictavoController::secondsForPosition(int position)
{
    static const int table[] = {0, 5, 10, 15, 20, 25, 30, 60, 120, 300};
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
    clearShown();
    setNote(QString());
    if (!folder)
        return;

    m_files = getFiles(*folder);
    m_total = int(m_files.size());
    m_test = true;
    if (m_total == 0) {
        setNote(tr("There are no pictures or movies in “%1”.").arg(QDir(*folder).dirName()));
    } else {
        const int first = showFrom(0, 1);
        if (first >= 0)
            m_current = first;
        else
            setNote(tr("None of the %n file(s) in “%1” could be shown.", nullptr, m_total).arg(QDir(*folder).dirName()));
    }
    updateTitle();
    emit showStarted();
    changeSliderTime(m_slider);
}

void PictavoController::nextFile()
{
    m_skipped.clear();
    setNote(QString());
    const int index = showFrom(m_current + 1, 1);
    if (index < 0) {
        emit beeped();
        return;
    }
    m_current = index;
    updateTitle();
}

void PictavoController::previousFile()
{
    m_skipped.clear();
    setNote(QString());
    const int index = showFrom(m_current - 1, -1);
    if (index < 0) {
        emit beeped();
        return;
    }
    m_current = index;
    updateTitle();
}

void PictavoController::movieFailed(const QString& reason)
{
    if (m_shownKind != FileKind::Movie)
        return;
    m_skipped.clear();
    addSkipNote(m_shownPath, reason);
    const int index = showFrom(m_current + 1, 1);
    if (index < 0) {
        clearShown();
        return;
    }
    m_current = index;
    updateTitle();
}

int PictavoController::showFrom(int index, int step)
{
    for (int i = index; i >= 0 && i < m_files.size(); i += step) {
        if (showFile(i))
            return i;
    }
    return -1;
}

bool PictavoController::showFile(int index)
{
    const QString path = m_files.at(index);
    if (whatIsIt(path) == FileKind::Movie) {
        m_shownImage = QImage();
        m_shownKind = FileKind::Movie;
        m_shownPath = path;
        emit shownChanged();
        prefetchAfter(index);
        return true;
    }
    std::optional<DecodedImage> decoded = m_prefetcher.take(path, m_displaySize);
    if (!decoded)
        decoded = ImageDecoder::decode(path, m_displaySize);
    if (decoded->image.isNull()) {
        addSkipNote(path, decoded->error);
        return false;
    }
    m_shownImage = decoded->image;
    m_shownKind = FileKind::Image;
    m_shownPath = path;
    emit shownChanged();
    prefetchAfter(index);
    return true;
}

void PictavoController::prefetchAfter(int index)
{
    if (index + 1 < m_files.size() && whatIsIt(m_files.at(index + 1)) == FileKind::Image)
        m_prefetcher.prefetch(m_files.at(index + 1), m_displaySize);
}

void PictavoController::clearShown()
{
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
    m_slider = std::clamp(position, 1, 10);
    emit sliderPositionChanged(m_slider);
    changeSliderTime(m_slider);
}

void PictavoController::changeSliderTime(int position)
{
    const int seconds = secondsForPosition(position);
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
    if (m_slider == 1)
        m_defaults.removeObjectForKey(autoSlideKey);
    else
        m_defaults.setInteger(autoSlideKey, m_slider);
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

void PictavoController::addSkipNote(const QString& path, const QString& reason)
{
    const QString name = QFileInfo(path).fileName();
    qWarning().noquote() << "Pictavo: skipped" << path << "-" << reason;
    m_skipped << name;
    if (m_skipped.size() == 1)
        setNote(tr("Skipped “%1”: it could not be read.").arg(name));
    else
        setNote(tr("Skipped %1 files that could not be read (the last: “%2”).").arg(m_skipped.size()).arg(name));
}
