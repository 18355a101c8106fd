/*
 * Paints the time of day as beats on a 128 pixel tile, once at start and then on each timer tick.
 * A tick reads the clock and the stored choice, turns them into text and redraws the whole picture
 * before handing it to the window. The menu only writes the choice to the bundle's domain; the
 * next tick picks it up from there. Without a domain the day starts at midnight UTC+1 and the menu
 * shows no mark.
 */
#include "Beatclock.h"

#include "Bundle.h"
#include "PictureFile.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>

#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace {

const QString kSwatchTime = QStringLiteral("SwatchTime");
const QString kBeatclock = QStringLiteral("Beatclock");
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");
constexpr int kSize = 128;
constexpr qint64 kSecondsPerDay = 86400;

} // namespace

Beatclock::Beatclock() : m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Beatclock::timerFire);
}

Beatclock::~Beatclock() = default;

void Beatclock::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    Dockling::initWithBundle(bundle, std::move(window));
    if (bundle && !bundle->identifier().isEmpty())
        m_domain = std::make_unique<UserDefaults>(bundle->identifier());
    // The picture must exist before the first draw further down, which paints into it.
    m_displayImage = QImage(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    m_displayImage.fill(Qt::transparent);
    // A missing picture leaves the text on a clear tile.
    const QString background = bundle ? bundle->pathForResource(QStringLiteral("withalpha"), QStringLiteral("tiff")) : QString();
    if (!background.isEmpty())
        m_backgroundImage = PictureFile::read(background);
    // Scaled once here, so that each tick can copy the background without resizing it.
    if (!m_backgroundImage.isNull())
        m_backgroundImage = m_backgroundImage.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_imageView = new QLabel;
    m_imageView->setAttribute(Qt::WA_TranslucentBackground);
    m_imageView->setGeometry(0, 0, kSize, kSize);
    if (DocklingWindow* tile = this->window())
        tile->setContentView(m_imageView);
    else
        m_imageView->deleteLater();
    // The defaults go in before the first draw, which already reads the choice. The timer starts
    // last, when the picture and the view are ready for a tick.
    setDefaultPrefs();
    updateDisplayWithString(currentInternetTime());
    m_timer.start();
}

void Beatclock::setDefaultPrefs()
{
    if (!m_domain)
        return;
    m_domain->synchronize();
    // This one key stands for both: once it has a value, neither is written, so an earlier choice
    // survives a restart.
    if (m_domain->objectForKey(kSwatchTime).isValid())
        return;
    UserDefaults::Batch batch(*m_domain);
    m_domain->setObject(kSwatchTime, kYes);
    m_domain->setObject(kBeatclock, kNo);
}

bool Beatclock::beatclockChosen()
{
    if (!m_domain)
        return false;
    m_domain->synchronize();
    // Anything but "YES", a missing value included, means the UTC+1 day.
    return m_domain->stringForKey(kBeatclock) == kYes;
}

int Beatclock::beatsAt(qint64 secondsSince1970, bool fromUtcMidnight)
{
    // Adding an hour moves the start of the day to midnight UTC+1: 1970-01-01 00:00 UTC is then
    // 3600 s into the day, beat 41 instead of 0.
    qint64 seconds = (fromUtcMidnight ? secondsSince1970 : secondsSince1970 + 3600) % kSecondsPerDay;
    // The remainder of a negative time is negative; -1 counted from midnight UTC becomes 86399,
    // the last second of the day before.
    if (seconds < 0)
        seconds += kSecondsPerDay;
    // Whole numbers throughout: 43200 s is exactly 500 beats.
    return int(seconds * 10 / 864);
}

QString Beatclock::currentInternetTime()
{
    const int beats = beatsAt(m_clock(), beatclockChosen());
    QString text = QLatin1Char('@') + QString::number(beats);
    // Each call flips the blink, so an extra call between ticks would shift its rhythm. The first
    // text has no dot.
    if (m_blink == 0) {
        m_blink = 1;
    } else {
        text += QStringLiteral(" .");
        m_blink = 0;
    }
    return text;
}

void Beatclock::updateDisplayWithString(const QString& text)
{
    m_displayImage.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the picture before a
        // pixmap is made from it.
        QPainter painter(&m_displayImage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (!m_backgroundImage.isNull()) {
            // Source mode replaces the pixels together with their alpha; the text then needs the
            // normal mode back to blend over them.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, m_backgroundImage);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        QFont font = QApplication::font("QMenu");
        font.setPixelSize(34);
        // Three digits and the blinking dot do not fit at 34; the size is chosen for the text with
        // its dot, so the digits stay put while the dot blinks and the dot stays on the face.
        const QString widest = text.endsWith(QStringLiteral(" .")) ? text : text + QStringLiteral(" .");
        const qreal room = kSize - 2 * 10.0;
        const qreal width = QFontMetricsF(font).horizontalAdvance(widest);
        // The size shrinks in proportion: a width of 135 in a room of 108 gives 34 * 108 / 135 =
        // 27. It stops at 8 pixels.
        if (width > room)
            font.setPixelSize(std::max(8, int(34 * room / width)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The text's box sits 40 above the bottom edge, 10 in from the left.
        const QFontMetricsF metrics(font);
        // The point given to drawText is the baseline, so the descent is taken off to put the
        // bottom of the text at the 40 mark.
        painter.drawText(QPointF(10.0, kSize - 40.0 - metrics.descent()), text);
    }
    DocklingWindow* tile = window();
    if (!tile || !m_imageView)
        return;
    m_imageView->setPixmap(QPixmap::fromImage(m_displayImage));
    tile->setContentView(m_imageView);
    tile->setBackgroundColor(Qt::transparent);
    tile->display();
}

void Beatclock::timerFire()
{
    updateDisplayWithString(currentInternetTime());
}

void Beatclock::itemSelected(QAction* sender)
{
    if (!m_domain)
        return;
    // Without a sender this is false and "Beatclock" is chosen.
    const bool swatch = sender && sender->data().toString() == kSwatchTime;
    {
        UserDefaults::Batch batch(*m_domain);
        // The two keys are written as opposites, so one entry is marked at a time.
        m_domain->setObject(kSwatchTime, swatch ? kYes : kNo);
        m_domain->setObject(kBeatclock, swatch ? kNo : kYes);
    }
    m_hasMenuChanged = true;
}

std::shared_ptr<QMenu> Beatclock::menu()
{
    if (m_domain)
        m_domain->synchronize();
    auto built = std::make_shared<QMenu>();
    for (const QString& choice : {kBeatclock, kSwatchTime}) {
        QAction* item = built->addAction(choice);
        // The entry carries its preference key, which itemSelected compares to learn what was
        // picked.
        item->setData(choice);
        if (m_domain && m_domain->stringForKey(choice) == kYes)
            setState(item, OnState);
        setTarget(item, this, &Beatclock::itemSelected);
    }
    m_hasMenuChanged = false;
    setMenu(built);
    return Dockling::menu();
}
