/*
 * Drives the slideshow window and its controller with button clicks, key presses and generated
 * files, then checks what reaches the screen. The usual path is to give the fake folder panel an
 * answer, press the load button, wait until the controller has settled, and read the status label,
 * the picture and the note. The controller takes its stored settings and its timer from the
 * fixture, so the advance can be checked without waiting for it. Movie results come later than the
 * controller settles, because the media framework reports through the event loop, so those checks
 * poll with a time limit.
 */
#include "FolderPanel.h"
#include "HostileFiles.h"
#include "PictavoController.h"
#include "PictavoWindow.h"
#include "PipeWatch.h"
#include "SlideView.h"
#include "SlideshowFixture.h"
#include "UserDefaults.h"
#include "WindowService.h"

#include <QApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Member order matters here. The controller is built from defaults and timer, so both stand before
// it, and the window stands last because it is made on the controller.
class PictavoWindowTest : public ::testing::Test
{
protected:
    PictavoWindowTest() : defaults("org.desksuite.PictavoWindowTest"), controller(defaults, timer)
    {
        // The raw pointer has to be taken before the move, which leaves fake empty. Ownership
        // passes to FolderPanel, so a test that installs a panel of its own must not go on using
        // this pointer.
        auto fake = std::make_unique<FakeFolderPanel>();
        panel = fake.get();
        FolderPanel::install(std::move(fake));
        // The controller is awake before a window is built on it. The slider test keeps the same
        // order when it expects a stored position to appear on a new window.
        controller.awake();
        window = std::make_unique<PictavoWindow>(controller);
        window->makeWindow();
        QApplication::setActiveWindow(window.get());
    }
    ~PictavoWindowTest() override
    {
        // The window goes first, while the controller and the installed panel still exist.
        // Installing null afterwards keeps this test's panel from being the one the next test
        // meets.
        window.reset();
        FolderPanel::install(nullptr);
    }

    void showFolder(const QString& path)
    {
        // Sets the answer before the click, because the click is what asks for it. A failed ASSERT
        // in this helper leaves only the helper, not the calling test, so a caller still runs its
        // own checks after a failed load.
        panel->answer = path;
        window->loadButton()->click();
        ASSERT_TRUE(settled(controller));
        // The show steps down for the panel and back up, which recreates its native window; it
        // takes the keys again once the activation arrives.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Waiting for the activation ran the event loop, so the controller may have taken up more
        // work since the first wait.
        EXPECT_TRUE(settled(controller));
    }

    QString shownName() const { return QFileInfo(controller.shownPath()).fileName(); }

    // Whether the window still runs its event loop: a call queued to it is made.
    bool answers()
    {
        // The queued connection posts the call instead of making it at once, so the flag turns
        // true only when the event loop gets round to it. A direct call would succeed even with a
        // loop that is stuck. The wait gives up after 10 seconds and returns false.
        bool answered = false;
        QMetaObject::invokeMethod(window.get(), [&answered] { answered = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&answered] { return answered; }, 10000);
    }

    SlideshowFolder folder;
    UserDefaults defaults;
    FakeSlideshowTimer timer;
    PictavoController controller;
    // Not owned here: it points at the fake handed to FolderPanel in the constructor.
    FakeFolderPanel* panel = nullptr;
    std::unique_ptr<PictavoWindow> window;
};

TEST_F(PictavoWindowTest, TheWindowCoversTheScreenAndAsksForAFolder)
{
    const QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window->geometry(), screen->geometry());
    EXPECT_EQ(WindowService::level(window.get()), WindowLevel::Shielding);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    // The controller works in device pixels while the screen geometry is in logical ones. A 1920
    // by 1080 screen with a ratio of 2 must give 3840 by 2160.
    EXPECT_EQ(controller.displaySize(), screen->geometry().size() * screen->devicePixelRatio());
    EXPECT_EQ(window->statusLabel()->text(), "No slideshow");

    // An empty answer stands for a panel closed without a choice. The panel must have run once,
    // yet no show starts and no picture appears.
    panel->answer.reset();
    window->loadButton()->click();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(panel->runs, 1);
    EXPECT_FALSE(controller.test());
    EXPECT_TRUE(window->slideView()->picture().isNull());
}

// The program opens the folder panel on this signal: once, after the window has been drawn.
TEST_F(PictavoWindowTest, TheFirstPaintIsToldOnceAfterItHappened)
{
    // A second window is needed because the spy has to be attached before makeWindow is called,
    // and the fixture has already made its own window.
    PictavoWindow fresh(controller);
    QSignalSpy painted(&fresh, &PictavoWindow::firstPainted);
    fresh.makeWindow();
    EXPECT_EQ(painted.count(), 0) << "told through the event loop, after the paint";
    ASSERT_TRUE(painted.wait(5000));
    // Forces another paint, then lets queued events through. Without processEvents a second signal
    // sent through the loop would still be waiting, and the count of 1 would prove nothing.
    fresh.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.count(), 1);
}

// Records the show window's level while the panel is open.
class LevelRecordingPanel final : public FolderPanel
{
public:
    std::optional<QString> chooseFolder(QWidget* parent) override
    {
        // This call stands in for the open panel, so the level read here is the one the show
        // window has while a user would be choosing.
        levelDuringPanel = WindowService::level(parent);
        return answer;
    }
    std::optional<QString> answer;
    WindowLevel levelDuringPanel = WindowLevel::Normal;
};

TEST_F(PictavoWindowTest, ThePanelOpensAboveTheShowAndTheShowShieldsAgain)
{
    // This panel replaces the fixture's fake, and the local name panel hides the member of the
    // same name, so the answer below goes to the recording one.
    auto recording = std::make_unique<LevelRecordingPanel>();
    LevelRecordingPanel* panel = recording.get();
    FolderPanel::install(std::move(recording));
    folder.image("a.png", Qt::red);
    panel->answer = folder.path();
    window->loadButton()->click();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(panel->levelDuringPanel, WindowLevel::PopUpMenu);
    EXPECT_EQ(WindowService::level(window.get()), WindowLevel::Shielding);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_EQ(window->statusLabel()->text(), "1/1");
}

TEST_F(PictavoWindowTest, ImagesShowFittedAndTheBarAndKeysMoveThroughThem)
{
    // At 4 to 1 the picture is wider than a usual screen, so its width sets the scale. On an 800
    // by 600 view it becomes 800 by 200 and lies from row 200 to row 400: the middle pixel is red,
    // and row 2 is in the black band above.
    folder.image("a.png", Qt::red, QSize(400, 100));
    folder.image("b.png", Qt::green);
    folder.image("c.png", Qt::blue);
    showFolder(folder.path());
    EXPECT_EQ(window->statusLabel()->text(), "1/3");
    SlideView* view = window->slideView();
    ASSERT_FALSE(view->picture().isNull());
    EXPECT_EQ(view->pictureRect().width(), view->width()) << "a wide picture fills the width";
    EXPECT_EQ(view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2), QColor(Qt::red));
    EXPECT_EQ(view->grab().toImage().pixelColor(view->width() / 2, 2), QColor(Qt::black));

    window->nextButton()->click();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(window->statusLabel()->text(), "2/3");
    // Every move is followed by a wait for the controller, since the label and the picture are
    // only compared once it has settled.
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(window->statusLabel()->text(), "3/3");
    EXPECT_EQ(view->picture().pixelColor(1, 1), QColor(Qt::blue));
    QTest::keyClick(window.get(), Qt::Key_Left);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "b.png");
    window->previousButton()->click();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "a.png");
    // The space bar moves forward like the right arrow, here from the first picture to the second.
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "b.png");

    // The second run of the panel, after the one in showFolder, is closed without a choice. The
    // picture is gone by then, but the label keeps the old position, 2/3, as no new show has
    // replaced it.
    panel->answer.reset();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panel->runs, 2);
    EXPECT_TRUE(view->picture().isNull()) << "the old show is cleared";
    EXPECT_EQ(window->statusLabel()->text(), "2/3");
}

TEST_F(PictavoWindowTest, TheSliderSetsTheAdvance)
{
    // Position 1 means no advance. The other positions map to uneven steps: 3 gives 10 seconds, 8
    // gives 60 and 9 gives two minutes, so a period can't be worked out by multiplying the
    // position.
    EXPECT_EQ(window->slider()->value(), 1);
    EXPECT_EQ(window->periodLabel()->text(), "Off");
    window->slider()->setValue(8);
    EXPECT_TRUE(controller.timerIsActive());
    EXPECT_EQ(timer.period, 60);
    EXPECT_EQ(window->periodLabel()->text(), "Every 1 min");
    window->slider()->setValue(3);
    EXPECT_EQ(timer.period, 10);
    EXPECT_EQ(window->periodLabel()->text(), "Every 10 s");
    window->slider()->setValue(1);
    EXPECT_FALSE(controller.timerIsActive());

    // A stored position shows on the slider of the next start.
    controller.setSliderPosition(9);
    // Ends the first controller's run before the second one is built on the same defaults, which
    // are the only thing the two share. The second gets its own clock, so it can't disturb the
    // first one's timer.
    controller.applicationWillTerminate();
    FakeSlideshowTimer clock;
    PictavoController next(defaults, clock);
    next.awake();
    PictavoWindow nextWindow(next);
    EXPECT_EQ(nextWindow.slider()->value(), 9);
    EXPECT_EQ(nextWindow.periodLabel()->text(), "Every 2 min");
}

TEST_F(PictavoWindowTest, AnEmptyFolderIsNamedOnTheScreen)
{
    // A file that is neither picture nor movie leaves the show with nothing to display, and the
    // reason must then stand in the view's note.
    folder.bytes("readme.txt", "nothing to see");
    showFolder(folder.path());
    EXPECT_TRUE(window->slideView()->picture().isNull());
    EXPECT_TRUE(window->slideView()->note().contains("no pictures or movies"));
}

TEST_F(PictavoWindowTest, QuitIsOnTheBarAndTheKeyboard)
{
    // One spy counts both ways of quitting, so 2 means one signal from the button and one from the
    // keys. A signal sent twice by either would show as 3.
    QSignalSpy quit(window.get(), &PictavoWindow::quitRequested);
    window->quitButton()->click();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 2);
}

TEST_F(PictavoWindowTest, AMoviePlaysItsFramesOnTheScreen)
{
    folder.image("a.png", Qt::red);
    const QString movie = folder.movie("b.mov");
    SKIP_WITHOUT_FFMPEG(movie);
    showFolder(folder.path());
    window->nextButton()->click();
    ASSERT_TRUE(settled(controller));
    ASSERT_EQ(controller.shownKind(), FileKind::Movie);
    EXPECT_TRUE(window->slideView()->picture().isNull()) << "the image is cleared for the movie";
    // Settling only means that the controller has moved to the movie. Its first frame comes from
    // the player later, so the picture is empty at first and is then polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!window->slideView()->picture().isNull(), 15000);
    EXPECT_EQ(window->slideView()->picture().size(), QSize(320, 240));
    EXPECT_EQ(window->player()->source(), QUrl::fromLocalFile(movie));

    window->previousButton()->click(); // back to the image: the movie stops
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "a.png");
    // An empty source shows that the player has let go of the movie, so no late frame of it should
    // replace the red picture.
    EXPECT_TRUE(window->player()->source().isEmpty());
    EXPECT_EQ(window->slideView()->picture().pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(PictavoWindowTest, AMovieThatCannotPlayIsSkipped)
{
    // The name makes it a movie for the show, but the bytes can't be decoded. The failure is
    // reported only after the player has tried, so the next name is polled for.
    folder.bytes("a.mov", QByteArray(2000, 'z'));
    folder.image("b.png", Qt::green);
    showFolder(folder.path());
    QTRY_COMPARE_WITH_TIMEOUT(shownName(), QString("b.png"), 15000);
    EXPECT_EQ(window->statusLabel()->text(), "2/2");
    EXPECT_TRUE(window->slideView()->note().contains("a.mov"));
}

// With the real media framework: no player is made until a movie comes; a broken movie between
// two images is loaded again in a new player, then skipped the way the user was going, and the
// note on the screen names it.
TEST_F(PictavoWindowTest, ABrokenMovieIsRetriedThenSkippedEitherWay)
{
    folder.image("a.png", Qt::red);
    folder.bytes("b.mov", QByteArray(4000, 'z'));
    folder.image("c.png", Qt::blue);
    showFolder(folder.path());
    ASSERT_EQ(shownName(), "a.png");
    // Has to be checked before the first move, because the player exists from the first movie on.
    EXPECT_EQ(window->player(), nullptr) << "no player for a show of pictures";

    QSignalSpy retries(&controller, &PictavoController::movieRetried);
    struct Case {
        const char* move;
        Qt::Key key;
        const char* landsOn;
        QColor colour;
    };
    // The cases depend on their order: the first starts at a.png and ends on c.png, which is where
    // the second must start to meet the movie from the other side.
    const Case cases[] = {{"forward", Qt::Key_Right, "c.png", Qt::blue}, {"back", Qt::Key_Left, "a.png", Qt::red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        // The spy keeps counting through both cases, so each compares with its own starting count:
        // 0 becomes 1 going forward, and 1 becomes 2 going back.
        const int retriesBefore = int(retries.count());
        QTest::keyClick(window.get(), c.key);
        ASSERT_TRUE(settled(controller));
        ASSERT_EQ(shownName(), "b.mov");
        ASSERT_NE(window->player(), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(), QString(c.landsOn), 15000);
        ASSERT_TRUE(settled(controller));
        EXPECT_EQ(retries.count(), retriesBefore + 1) << "tried once more before the skip";
        EXPECT_TRUE(window->slideView()->note().contains("b.mov")) << window->slideView()->note().toStdString();
        EXPECT_EQ(window->slideView()->picture().pixelColor(1, 1), c.colour);
    }
}

// With the real media framework: a good movie right after a broken one plays in a player of its
// own; whatever the failed player still reports does not count against it.
TEST_F(PictavoWindowTest, AGoodMovieAfterABrokenOnePlays)
{
    folder.image("a.png", Qt::red);
    folder.bytes("b_broken.mov", QByteArray(4000, 'z'));
    const QString good = folder.movie("c_good.mov");
    SKIP_WITHOUT_FFMPEG(good);
    folder.image("d.png", Qt::green);
    showFolder(folder.path());
    ASSERT_EQ(shownName(), "a.png");

    // The player the broken movie failed in, as the show moves past it.
    QPointer<QMediaPlayer> failed;
    // The note naming the broken movie comes while that movie is still the one shown, so the
    // window's player at this moment is the one that failed. The QPointer turns null by itself if
    // that player is deleted.
    QObject::connect(&controller, &PictavoController::noteChanged, window.get(), [&] {
        if (shownName() == "b_broken.mov" && controller.note().contains("b_broken.mov"))
            failed = window->player();
    });
    QSignalSpy retries(&controller, &PictavoController::movieRetried);
    QTest::keyClick(window.get(), Qt::Key_Right);
    // Waits for leaving the broken movie rather than for reaching the good one. If the show lands
    // on d.png, the next check fails at once with the note instead of running out the time.
    QTRY_VERIFY_WITH_TIMEOUT(shownName() != "b_broken.mov", 15000);
    ASSERT_EQ(shownName(), "c_good.mov") << window->slideView()->note().toStdString();
    ASSERT_EQ(retries.count(), 1) << "the broken movie was tried once more";
    // Sends an error in the old player's name while the good movie is loading. If that player is
    // already deleted it can't report anything, and there is nothing to imitate.
    if (failed)
        emit failed->errorOccurred(QMediaPlayer::ResourceError, QStringLiteral("a late report of the broken movie"));
    // Ends on either outcome, a frame of the good movie or a move away from it, so a wrong skip
    // fails quickly and the checks below tell which one happened.
    QTRY_VERIFY_WITH_TIMEOUT(!window->slideView()->picture().isNull() || shownName() != "c_good.mov", 15000);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "c_good.mov") << window->slideView()->note().toStdString();
    EXPECT_EQ(retries.count(), 1) << "the good movie was taken for broken";
    EXPECT_FALSE(window->slideView()->picture().isNull()) << "the good movie shows its frames";
    EXPECT_NE(window->player(), failed.data());
    EXPECT_TRUE(window->slideView()->note().contains("b_broken.mov")) << window->slideView()->note().toStdString();
}

// A movie that is a named pipe (or a link to one) is skipped with a note before the media
// framework, which would wait on it for ever, is handed its path; the window goes on answering.
TEST_F(PictavoWindowTest, AMovieThatIsANamedPipeIsSkippedAndTheWindowAnswers)
{
    QList<HostileFiles::Case> pipes = HostileFiles::make(folder.file("hostile"), "a-clip.mov", 1, false);
    // Keeps the cases whose name ends in "named pipe". The count is asserted because with an empty
    // list the loop would check nothing and the test would still pass.
    pipes.removeIf([](const HostileFiles::Case& c) { return !c.name.endsWith("named pipe"); });
    ASSERT_EQ(pipes.size(), 2);
    for (const HostileFiles::Case& c : pipes) {
        SCOPED_TRACE(c.name.toStdString());
        const QString show = QFileInfo(c.path).path();
        // The picture goes beside the pipe, so the folder's path is first made relative to the
        // fixture's folder. Its name sorts after a-clip.mov, which is why skipping the pipe ends
        // on 2/2.
        folder.image(QDir(folder.path()).relativeFilePath(show) + "/b.png", Qt::green);
        // The watch starts before the folder is shown, so that an opening during the load is
        // counted too.
        PipeWatch watch({c.path});
        showFolder(show);
        EXPECT_TRUE(answers());
        EXPECT_EQ(shownName(), "b.png");
        EXPECT_EQ(window->statusLabel()->text(), "2/2");
        EXPECT_TRUE(window->slideView()->note().contains("a-clip.mov")) << window->slideView()->note().toStdString();
        EXPECT_EQ(window->slideView()->picture().pixelColor(1, 1), QColor(Qt::green));
        EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
    }
}

// A movie that becomes a pipe before it is tried again is refused right before the media
// framework would open it, and skipped with its note.
TEST_F(PictavoWindowTest, AMovieSwappedForAPipeBeforeItsRetryIsRefused)
{
    folder.image("a.png", Qt::red);
    const QString movie = folder.bytes("b.mov", QByteArray(4000, 'z'));
    folder.image("c.png", Qt::blue);
    showFolder(folder.path());
    ASSERT_EQ(shownName(), "a.png");
    // Made before the window's own (queued) handler loads the movie again.
    QObject::connect(&controller, &PictavoController::movieRetried, [&movie] {
        // The old file has to be removed first, since mkfifo fails on a path that exists. The
        // handler runs inside the signal itself, so the swap is finished before any queued handler
        // starts.
        QFile::remove(movie);
        ::mkfifo(QFile::encodeName(movie).constData(), 0600);
    });
    PipeWatch watch({movie});
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settled(controller));
    QTRY_COMPARE_WITH_TIMEOUT(shownName(), QString("c.png"), 15000);
    EXPECT_TRUE(answers());
    struct stat made{};
    // Shows that the swap took place. Without it the broken bytes alone could have caused the
    // skip, and the checks on the pipe would pass without a pipe.
    EXPECT_TRUE(::stat(QFile::encodeName(movie).constData(), &made) == 0 && S_ISFIFO(made.st_mode))
        << "the movie was made a pipe";
    EXPECT_TRUE(window->slideView()->note().contains("b.mov")) << window->slideView()->note().toStdString();
    EXPECT_EQ(watch.readersSeen(), 0) << "the pipe was opened";
}

} // namespace
