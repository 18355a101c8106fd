/*
 * Lays out a black picture area over a bar of controls and connects both to the controller.
 * Buttons, shortcuts and the slider call the controller, and its signals bring back what to draw:
 * a change of the shown file stops any movie, then sets the picture or starts the player. Movie
 * failures are gathered in reportMovieFailure() and handed to the controller by a queued call,
 * which answers with a retry on a new player or moves on. The player is made only when the first
 * movie is reached.
 */
#include "PictavoWindow.h"

#include "BoundedFile.h"
#include "FolderPanel.h"
#include "SlideView.h"
#include "WindowService.h"

#include <QAction>
#include <QAudioOutput>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

PictavoWindow::PictavoWindow(PictavoController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setWindowTitle(QStringLiteral("Pictavo"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    m_view = new SlideView(this);
    // Lets eventFilter() see the picture area's first paint.
    m_view->installEventFilter(this);

    m_loadButton = new QPushButton(tr("Choose Folder…"), this);
    m_previousButton = new QPushButton(tr("Previous"), this);
    m_nextButton = new QPushButton(tr("Next"), this);
    m_quitButton = new QPushButton(tr("Quit"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    // The same 1 to 10 that secondsForPosition() accepts, with 1 as off.
    m_slider->setRange(1, 10);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setFixedWidth(140);
    m_slider->setToolTip(tr("Advance automatically"));
    m_period = new QLabel(this);
    m_period->setMinimumWidth(90);
    m_status = new QLabel(this);
    m_status->setMinimumWidth(60);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* button : {static_cast<QWidget*>(m_loadButton), static_cast<QWidget*>(m_previousButton),
                            static_cast<QWidget*>(m_nextButton), static_cast<QWidget*>(m_quitButton),
                            static_cast<QWidget*>(m_slider)})
        button->setFocusPolicy(Qt::NoFocus); // the keys belong to the show

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPalette = dark;
    barPalette.setColor(QPalette::Window, QColor(28, 28, 28));
    bar->setPalette(barPalette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    barLayout->addWidget(m_loadButton);
    barLayout->addSpacing(12);
    barLayout->addWidget(m_previousButton);
    barLayout->addWidget(m_nextButton);
    barLayout->addSpacing(12);
    auto* advance = new QLabel(tr("Advance:"), bar);
    barLayout->addWidget(advance);
    barLayout->addWidget(m_slider);
    barLayout->addWidget(m_period);
    barLayout->addStretch(1);
    barLayout->addWidget(m_status);
    barLayout->addSpacing(12);
    barLayout->addWidget(m_quitButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(bar);
    // The window follows the screen, however small.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // Keys: arrows and space move through the show; the bar's buttons do the same.
    auto addKeys = [this](const QList<QKeySequence>& keys, auto slot) {
        // One action carries all keys of a command. The window-wide context makes them work
        // whichever child has the focus.
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addKeys({QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_PageDown)},
            [this] { m_controller.nextFile(); });
    addKeys({QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_PageUp)},
            [this] { m_controller.previousFile(); });
    addKeys({QKeySequence::Open}, [this] { load(); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { emit quitRequested(); });
    m_loadButton->setToolTip(tr("Choose a folder to show (Ctrl+O)"));
    m_previousButton->setToolTip(tr("Previous file (Left arrow)"));
    m_nextButton->setToolTip(tr("Next file (Right arrow or Space)"));
    m_quitButton->setToolTip(tr("Quit Pictavo (Ctrl+Q)"));

    connect(m_loadButton, &QPushButton::clicked, this, &PictavoWindow::load);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { m_controller.previousFile(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { m_controller.nextFile(); });
    connect(m_quitButton, &QPushButton::clicked, this, &PictavoWindow::quitRequested);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // The controller's own changes come back through setValue(); the comparison keeps them
        // from being applied and stored a second time.
        if (position != m_controller.sliderPosition())
            m_controller.setSliderPosition(position);
        updatePeriodText(position);
    });

    // The failed player is left: playMovie makes a new one.
    connect(&m_controller, &PictavoController::movieRetried, this, [this] {
        // This runs queued, so the show may have left the movie by now. Otherwise playMovie() sees
        // the failure flag and replaces the player.
        if (m_controller.shownKind() != FileKind::Movie)
            return;
        stopMovie();
        playMovie();
    }, Qt::QueuedConnection);
    connect(&m_controller, &PictavoController::shownChanged, this, &PictavoWindow::showCurrent);
    connect(&m_controller, &PictavoController::statusChanged, this, [this] { m_status->setText(m_controller.status()); });
    connect(&m_controller, &PictavoController::noteChanged, this, [this] { m_view->setNote(m_controller.note()); });
    connect(&m_controller, &PictavoController::sliderPositionChanged, this, [this](int position) {
        m_slider->setValue(position);
        updatePeriodText(position);
    });
    // Brings the show to the front again once a folder has been loaded.
    connect(&m_controller, &PictavoController::showStarted, this, [this] {
        raise();
        activateWindow();
    });

    // The controller may have sent its signals before they were connected, so its state is read
    // once here. The value equals the controller's, so nothing is stored.
    m_slider->setValue(m_controller.sliderPosition());
    m_status->setText(m_controller.status());
    updatePeriodText(m_controller.sliderPosition());
}

PictavoWindow::~PictavoWindow()
{
    // Stopped while the picture area still exists; the child objects are deleted only after this
    // body.
    if (m_player)
        m_player->stop();
}

// Replaces the player, its audio output and its sink together. The old ones are disconnected from
// the window first, so nothing they still send before their deferred deletion reaches it.
void PictavoWindow::makePlayer()
{
    if (m_player) {
        m_player->disconnect(this);
        m_sink->disconnect(this);
        m_player->deleteLater();
        m_audio->deleteLater();
        m_sink->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    // The handlers keep their own pointer, because m_player may name a newer player when a signal
    // arrives; reportMovieFailure() compares the two.
    QMediaPlayer* player = m_player;
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // A late frame must not cover an image the show has moved to, and an invalid frame leaves
        // the last one standing.
        if (m_controller.shownKind() == FileKind::Movie && frame.isValid())
            m_view->setPicture(frame.toImage());
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            reportMovieFailure(player, text.isEmpty() ? tr("the movie could not be played") : text);
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            reportMovieFailure(player, tr("the movie could not be opened"));
    });
}

// Takes the first failure of the current player and ignores the rest until playMovie() resets the
// flag. The second flag outlives the report and makes the next playMovie() build a new player.
void PictavoWindow::reportMovieFailure(QMediaPlayer* player, const QString& reason)
{
    // One failure a load: a player can report the same fault as an error and as a status.
    if (player != m_player || m_movieFailureReported || m_controller.shownKind() != FileKind::Movie)
        return;
    m_movieFailureReported = true;
    m_playerFailed = true;
    // Told from outside the player's own signal: the show may move on, stopping this player and
    // loading the next movie.
    QMetaObject::invokeMethod(this, [this, path = m_controller.shownPath(), reason] {
        // The user may have stepped on before this runs, so a failure of another path is not
        // charged to the file shown now.
        if (m_controller.shownKind() == FileKind::Movie && m_controller.shownPath() == path)
            m_controller.movieFailed(reason);
    }, Qt::QueuedConnection);
}

void PictavoWindow::playMovie()
{
    // The failure flag is read and cleared in one step, so a failed player is replaced once and a
    // working one is reused for the next movie.
    if (!m_player || std::exchange(m_playerFailed, false))
        makePlayer();
    m_movieFailureReported = false;
    const QString path = m_controller.shownPath();
    // Looked at again right before the media framework opens it: a file swapped for a pipe since
    // the show reached it would stop the window for good.
    if (QString why; !BoundedFile::check(path, &why)) {
        // A refused file takes the same way as a playback error: one retry, then a skip. Queued,
        // so the report comes after the controller has finished moving to this file.
        QMetaObject::invokeMethod(this, [this, player = m_player, path, why] {
            if (m_controller.shownPath() == path)
                reportMovieFailure(player, why);
        }, Qt::QueuedConnection);
        return;
    }
    // A new source starts at its beginning.
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

// The flag is exchanged only for a paint of the picture area, so other events cannot use it up and
// the signal goes out once. Queued, it follows the paint itself; the event is passed on as usual.
bool PictavoWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The picture area covers the window: its first paint is the window's.
    if (watched == m_view && event->type() == QEvent::Paint && !std::exchange(m_painted, true))
        QMetaObject::invokeMethod(this, &PictavoWindow::firstPainted, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Puts the window over its whole screen, with the level and the decode bound set before it is
// shown.
void PictavoWindow::makeWindow()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect frame = screen->geometry();
    // Above everything, the desktop's own bars included.
    WindowService::setLevel(this, WindowLevel::Shielding);
    setGeometry(frame);
    // The geometry is in logical pixels and pictures are decoded in real ones: 1280 x 800 at a
    // ratio of 2 gives a bound of 2560 x 1600.
    m_controller.setDisplaySize(frame.size() * screen->devicePixelRatio());
    show();
    raise();
    activateWindow();
}

// Clears the show, asks for a folder and starts a new show from it.
void PictavoWindow::load()
{
    // The old show is cleared before the panel opens.
    m_controller.load(std::nullopt);
    // The panel is an ordinary managed window: the window manager keeps it above its parent only
    // while the parent is not shielding, so the show steps down while the panel is open.
    const bool shielding = WindowService::level(this) == WindowLevel::Shielding;
    if (shielding)
        WindowService::setLevel(this, WindowLevel::PopUpMenu);
    const std::optional<QString> folder = FolderPanel::shared().chooseFolder(this);
    // Only a window that was shielding goes back to that level, whether a folder was chosen or
    // not.
    if (shielding) {
        WindowService::setLevel(this, WindowLevel::Shielding);
        raise();
        activateWindow();
    }
    // A cancelled panel leaves the empty show made above.
    if (folder)
        m_controller.load(folder);
}

void PictavoWindow::showCurrent()
{
    // Stopped whatever comes next, so the old movie's sound and frames end before the new file
    // appears.
    stopMovie();
    switch (m_controller.shownKind()) {
    case FileKind::Image:
        m_view->setPicture(m_controller.shownImage());
        break;
    case FileKind::Movie:
        // Blank until the first frame arrives; otherwise the file before would stay visible under
        // the new position.
        m_view->setPicture(QImage());
        playMovie();
        break;
    case FileKind::Other:
        m_view->setPicture(QImage());
        break;
    }
}

void PictavoWindow::stopMovie()
{
    // Emptying the source marks the player as idle, so a repeated call does nothing.
    if (m_player && !m_player->source().isEmpty()) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

void PictavoWindow::updatePeriodText(int position)
{
    const int seconds = PictavoController::secondsForPosition(position);
    // Both 0 (off) and -1 (not a position) read as "Off". From 60 seconds on the text is in whole
    // minutes: 300 gives 5.
    if (seconds <= 0)
        m_period->setText(tr("Off"));
    else if (seconds < 60)
        m_period->setText(tr("Every %1 s").arg(seconds));
    else
        m_period->setText(tr("Every %1 min").arg(seconds / 60));
}
