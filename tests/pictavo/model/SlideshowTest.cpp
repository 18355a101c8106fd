#include "PictavoController.h"
#include "DamagedFiles.h"
#include "HostileFiles.h"
#include "SlideshowFixture.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class Slideshow : public ::testing::Test
{
protected:
    Slideshow() : defaults("org.desksuite.PictavoTest"), controller(defaults, timer)
    {
        defaults.removeObjectForKey("autoSlideValue");
        controller.setDisplaySize(QSize(320, 200));
    }

    // Twelve images named so that name order is plain: p01.png .. p12.png.
    void twelveImages()
    {
        for (int i = 1; i <= 12; ++i)
            folder.image(QString("p%1.png").arg(i, 2, 10, QChar('0')), QColor::fromHsv(i * 25, 200, 200));
    }

    QString shownName() const { return QFileInfo(controller.shownPath()).fileName(); }

    SlideshowFolder folder;
    UserDefaults defaults;
    FakeSlideshowTimer timer;
    PictavoController controller;
};

TEST(SlideshowKinds, KindsFollowTheExtensionInLowerCase)
{
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/a/b.jpg", FileKind::Image},    {"/a/B.JPEG", FileKind::Image},  {"x.Tif", FileKind::Image},
        {"x.tiff", FileKind::Image},      {"x.gif", FileKind::Image},      {"x.png", FileKind::Image},
        {"x.bmp", FileKind::Image},       {"x.eps", FileKind::Image},      {"b.MOV", FileKind::Movie},
        {"b.moov", FileKind::Movie},      {"b.mpg", FileKind::Movie},      {"b.MPEG", FileKind::Movie},
        {"notes.txt", FileKind::Other},   {"noextension", FileKind::Other}, {"photo.jpg.zip", FileKind::Other},
        {"clip.mp4", FileKind::Other},    {"dir.jpg/inner", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictavoController::whatIsIt(c.path), c.kind) << c.path;
}

TEST(SlideshowKinds, SliderPositionsMapToPeriods)
{
    const int expected[] = {-1, 0, 5, 10, 15, 20, 25, 30, 60, 120, 300, -1};
    for (int position = 0; position <= 11; ++position)
        EXPECT_EQ(PictavoController::secondsForPosition(position), expected[position]) << position;
}

TEST_F(Slideshow, AFolderGivesItsImagesAndMoviesDepthFirstWithoutPackages)
{
    folder.image("a.jpg", Qt::red);
    folder.bytes("b.MOV", "not decoded by the engine");
    folder.bytes("notes.txt", "text");
    folder.image("sub/c.png", Qt::green);
    folder.image("sub/deeper/d.bmp", Qt::blue);
    folder.image("sub/e.tiff", Qt::yellow);
    folder.image("Doc.rtfd/inside.png", Qt::white);
    folder.image("Tool.app/Contents/Resources/icon.png", Qt::white);
    folder.image("Letter.RTFD/x.png", Qt::white);
    QDir().mkpath(folder.file("folder.jpg")); // a folder is entered, never shown
    folder.image("folder.jpg/f.gif.png", Qt::cyan);

    const QStringList files = PictavoController::getFiles(folder.path() + "/");
    const QString root = folder.path() + "/";
    EXPECT_EQ(files, (QStringList{root + "a.jpg", root + "b.MOV", root + "folder.jpg/f.gif.png", root + "sub/c.png",
                                  root + "sub/deeper/d.bmp", root + "sub/e.tiff"}));

    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_TRUE(controller.test());
    EXPECT_EQ(controller.total(), 6);
    EXPECT_EQ(controller.current(), 0);
    EXPECT_EQ(controller.shownKind(), FileKind::Image);
    EXPECT_EQ(shownName(), "a.jpg");
    EXPECT_EQ(controller.status(), "1/6");
    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.shownKind(), FileKind::Movie);
    EXPECT_EQ(shownName(), "b.MOV");
}

TEST_F(Slideshow, NextAndPreviousStopAtTheEndsWithABeep)
{
    twelveImages();
    controller.awake();
    QSignalSpy beeps(&controller, &PictavoController::beeped);
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.status(), "1/12");

    controller.previousFile(); // no wrap-around to the last
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(controller.current(), 0);
    EXPECT_EQ(shownName(), "p01.png");

    for (int i = 0; i < 11; ++i)
        controller.nextFile(); // quicker than the decoding: each counts from the last
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(controller.status(), "12/12");
    EXPECT_EQ(shownName(), "p12.png");

    controller.nextFile(); // no wrap-around to the first
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_EQ(controller.current(), 11);
    EXPECT_EQ(shownName(), "p12.png");

    controller.previousFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.status(), "11/12");
    EXPECT_EQ(shownName(), "p11.png");
    // The shown picture is the file's, fitted into the display.
    EXPECT_EQ(controller.shownImage().size(), QSize(64, 48));
    EXPECT_EQ(controller.shownImage().pixel(10, 10), QColor::fromHsv(11 * 25, 200, 200).rgb());
}

TEST_F(Slideshow, TheTimerAdvancesByTheSliderPeriodAndBeepsAtTheEnd)
{
    twelveImages();
    controller.awake();
    controller.setSliderPosition(8);
    EXPECT_TRUE(controller.timerIsActive());
    EXPECT_EQ(timer.period, 60);
    controller.load(folder.path()); // the slider's period applies to the new show
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(timer.period, 60);
    QSignalSpy beeps(&controller, &PictavoController::beeped);

    timer.advance(59);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.current(), 0);
    timer.advance(1);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.current(), 1);
    timer.advance(600);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.current(), 11);
    EXPECT_EQ(beeps.count(), 0);
    timer.advance(180); // every period past the last file beeps
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 3);
    EXPECT_EQ(controller.current(), 11);

    controller.setSliderPosition(2);
    EXPECT_EQ(timer.period, 5);
    controller.setSliderPosition(1);
    EXPECT_FALSE(controller.timerIsActive());
    EXPECT_FALSE(timer.active);
    timer.advance(1000);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 3);

    controller.changeSliderTime(11); // not a position: nothing changes
    EXPECT_FALSE(controller.timerIsActive());
}

TEST_F(Slideshow, TheSliderPositionIsKeptInTheDefaultsAndClampedWhenRead)
{
    const struct {
        QVariant stored;
        int position;
        double period;
    } cases[] = {
        {QVariant(), 1, 0},
        {QVariant(qint64(0)), 1, 0},
        {QVariant(qint64(8)), 8, 60},
        {QVariant(qint64(10)), 10, 300},
        {QVariant(qint64(99)), 10, 300},
        {QVariant(qint64(-4)), 1, 0},
        {QVariant(QString("3")), 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        defaults.setObject("autoSlideValue", c.stored);
        FakeSlideshowTimer clock;
        PictavoController fresh(defaults, clock);
        fresh.awake();
        EXPECT_EQ(fresh.sliderPosition(), c.position);
        EXPECT_EQ(fresh.status(), "No slideshow");
        fresh.load(folder.path());
        ASSERT_TRUE(settled(fresh));
        EXPECT_EQ(fresh.timerIsActive(), c.period > 0);
        if (c.period > 0) {
            EXPECT_EQ(clock.period, c.period);
        }
    }

    controller.awake();
    controller.setSliderPosition(8);
    controller.applicationWillTerminate();
    UserDefaults reread("org.desksuite.PictavoTest");
    EXPECT_EQ(reread.objectForKey("autoSlideValue"), QVariant(qint64(8)));
    controller.setSliderPosition(1);
    controller.applicationWillTerminate();
    UserDefaults again("org.desksuite.PictavoTest");
    EXPECT_FALSE(again.objectForKey("autoSlideValue").isValid());
}

TEST_F(Slideshow, TheSliderPositionIsWrittenAsItChangesAndAFailedWriteIsTold)
{
    QStringList reports;
    DamagedFiles::setReporter([&reports](const QString& message) { reports << message; });
    const QString home = TestEnvironment::freshHome();
    const QString domain = "org.desksuite.PictavoTest";
    const auto onDisk = [&domain] { return UserDefaults(domain).objectForKey("autoSlideValue"); };

    {
        UserDefaults settings(domain);
        FakeSlideshowTimer clock;
        PictavoController show(settings, clock);
        show.awake();
        show.setSliderPosition(8);
        EXPECT_EQ(onDisk(), QVariant(qint64(8))) << "stored before quit";
        show.setSliderPosition(1);
        EXPECT_FALSE(onDisk().isValid()) << "off is the default: removed";
    }
    EXPECT_TRUE(reports.isEmpty());

    // A plain file where the Preferences folder should be makes the writes fail.
    QDir(home + "/Library/Preferences").removeRecursively();
    const QString blocker = home + "/Library/Preferences";
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    {
        UserDefaults settings(domain);
        FakeSlideshowTimer clock;
        PictavoController show(settings, clock);
        show.awake();
        show.setSliderPosition(5);
        ASSERT_EQ(reports.size(), 1) << "told while the user is there, not at quit";
        EXPECT_TRUE(reports.first().contains("could not be saved")) << reports.first().toStdString();
        EXPECT_EQ(show.sliderPosition(), 5);

        ASSERT_TRUE(QFile::remove(blocker));
        show.setSliderPosition(6);
        EXPECT_EQ(onDisk(), QVariant(qint64(6))) << "the next change writes";
    }
    EXPECT_EQ(reports.size(), 1);
    DamagedFiles::setReporter({});
}

TEST_F(Slideshow, AFolderWithNothingToShowSaysSo)
{
    folder.bytes("notes.txt", "text");
    folder.image("Doc.rtfd/inside.png", Qt::white);
    controller.awake();
    controller.setSliderPosition(2);
    QSignalSpy beeps(&controller, &PictavoController::beeped);
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_TRUE(controller.test());
    EXPECT_EQ(controller.total(), 0);
    EXPECT_EQ(controller.shownKind(), FileKind::Other);
    EXPECT_TRUE(controller.note().contains("no pictures or movies")) << controller.note().toStdString();
    EXPECT_EQ(controller.status(), "No slideshow");
    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    controller.previousFile();
    ASSERT_TRUE(settled(controller));
    timer.advance(10);
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 4);
    EXPECT_EQ(controller.current(), 0);
}

TEST_F(Slideshow, CancellingThePanelLeavesAnEmptyShowWithTheOldStatus)
{
    twelveImages();
    controller.awake();
    controller.setSliderPosition(3);
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.status(), "2/12");
    QSignalSpy beeps(&controller, &PictavoController::beeped);

    controller.load(std::nullopt);
    ASSERT_TRUE(settled(controller));
    EXPECT_FALSE(controller.test());
    EXPECT_TRUE(controller.files().isEmpty());
    EXPECT_EQ(controller.shownKind(), FileKind::Other);
    EXPECT_EQ(controller.status(), "2/12");
    EXPECT_TRUE(controller.note().isEmpty());
    timer.advance(20); // the running timer beeps at every period
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 2);
}

TEST_F(Slideshow, AFileThatCannotBeReadIsSkippedWithANote)
{
    folder.image("a.png", Qt::red);
    folder.bytes("b.jpg", QByteArray(300, 'x'));
    folder.bytes("c.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
    folder.image("d.png", Qt::green);
    folder.bytes("e.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\0'));
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.total(), 5);

    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "d.png");
    EXPECT_EQ(controller.status(), "4/5");
    EXPECT_TRUE(controller.note().contains("Skipped 2 files")) << controller.note().toStdString();

    QSignalSpy beeps(&controller, &PictavoController::beeped);
    controller.nextFile(); // only e.png is left and it is broken: stay, beep, say why
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(shownName(), "d.png");
    EXPECT_TRUE(controller.note().contains("e.png")) << controller.note().toStdString();

    controller.previousFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "a.png");
    EXPECT_EQ(controller.status(), "1/5");

    // A show whose first file is broken starts at the first good one.
    SlideshowFolder second;
    second.bytes("a.jpg", "broken");
    second.image("b.png", Qt::blue);
    controller.load(second.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "b.png");
    EXPECT_EQ(controller.status(), "2/2");
}

// A broken movie between two images, reached moving either way: the first failure loads it
// again, the second skips it in the direction the user was moving, naming it.
TEST_F(Slideshow, AMovieThatFailsTwiceIsSkippedTheWayTheUserWasMoving)
{
    folder.image("a.png", Qt::red);
    folder.bytes("b.mov", "broken");
    folder.image("c.png", Qt::green);
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    QSignalSpy retries(&controller, &PictavoController::movieRetried);

    struct Case {
        const char* move;
        void (PictavoController::*step)();
        const char* landsOn;
        const char* status;
    };
    const Case cases[] = {
        {"forward", &PictavoController::nextFile, "c.png", "3/3"},
        {"back", &PictavoController::previousFile, "a.png", "1/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        (controller.*c.step)();
        ASSERT_TRUE(settled(controller));
        ASSERT_EQ(shownName(), "b.mov");
        ASSERT_EQ(controller.shownKind(), FileKind::Movie);

        const int retriesBefore = int(retries.count());
        controller.movieFailed("Internal data stream error");
        EXPECT_EQ(retries.count(), retriesBefore + 1) << "tried once more";
        EXPECT_EQ(shownName(), "b.mov");
        EXPECT_TRUE(controller.note().isEmpty());

        controller.movieFailed("Internal data stream error");
        ASSERT_TRUE(settled(controller));
        EXPECT_EQ(retries.count(), retriesBefore + 1);
        EXPECT_EQ(shownName(), c.landsOn);
        EXPECT_EQ(controller.status(), c.status);
        EXPECT_TRUE(controller.note().contains("b.mov")) << controller.note().toStdString();

        controller.movieFailed("late report"); // an image shows: nothing to skip
        ASSERT_TRUE(settled(controller));
        EXPECT_EQ(shownName(), c.landsOn);
    }
}

// Two broken movies in a row: each gets its retry, and the note names both.
TEST_F(Slideshow, MoviesSkippedInARowAreAllNamed)
{
    folder.image("a.png", Qt::red);
    folder.bytes("b.mov", "broken");
    folder.bytes("c.mov", "broken too");
    folder.image("d.png", Qt::green);
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    QSignalSpy retries(&controller, &PictavoController::movieRetried);
    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    for (const char* movie : {"b.mov", "c.mov"}) {
        SCOPED_TRACE(movie);
        ASSERT_EQ(shownName(), movie);
        controller.movieFailed("Internal data stream error");
        controller.movieFailed("Internal data stream error");
        ASSERT_TRUE(settled(controller));
    }
    EXPECT_EQ(retries.count(), 2);
    EXPECT_EQ(shownName(), "d.png");
    EXPECT_TRUE(controller.note().contains("Skipped 2 files")) << controller.note().toStdString();
    EXPECT_TRUE(controller.note().contains("b.mov") && controller.note().contains("c.mov")) << controller.note().toStdString();

    controller.previousFile(); // a new move starts a new list
    ASSERT_TRUE(settled(controller));
    ASSERT_EQ(shownName(), "c.mov");
    controller.movieFailed("broken");
    controller.movieFailed("broken");
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(shownName(), "b.mov");
    EXPECT_TRUE(controller.note().contains("Skipped “c.mov”")) << controller.note().toStdString();
}

// A movie that plays after its retry stays; a broken movie with nothing past it in the user's
// direction leaves the screen empty rather than jumping the other way.
TEST_F(Slideshow, ARetriedMovieStaysAndALastBrokenMovieClearsTheScreen)
{
    folder.bytes("a.mov", "broken");
    folder.image("b.png", Qt::red);
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    ASSERT_EQ(shownName(), "a.mov");
    controller.movieFailed("first start of the framework");
    EXPECT_EQ(shownName(), "a.mov");

    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    controller.previousFile();
    ASSERT_TRUE(settled(controller));
    ASSERT_EQ(shownName(), "a.mov");
    controller.movieFailed("broken");
    EXPECT_EQ(shownName(), "a.mov") << "each showing gets its own retry";
    controller.movieFailed("broken");
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.shownKind(), FileKind::Other);
    EXPECT_TRUE(controller.note().contains("a.mov"));
}

// The media framework is handed a movie by its path and opens it itself: a movie that is no
// regular file (a pipe, a device, a link to one) is skipped the way a broken picture is, naming
// it. A folder so named is no file of the show; a movie of any size is still shown.
TEST_F(Slideshow, AMovieThatIsNoRegularFileIsSkippedWithANote)
{
    const QList<HostileFiles::Case> cases =
        HostileFiles::make(folder.file("hostile"), "a-clip.mov", (qint64(4) << 30) + 1, false);
    ASSERT_EQ(cases.size(), 7);
    controller.awake();
    for (const HostileFiles::Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString show = QFileInfo(c.path).path();
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(show + "/b.png"));
        controller.load(show);
        ASSERT_TRUE(settled(controller));
        if (c.name.endsWith("folder")) {
            EXPECT_EQ(controller.total(), 1);
            EXPECT_EQ(shownName(), "b.png");
        } else if (c.name.contains("sparse")) {
            EXPECT_EQ(controller.shownKind(), FileKind::Movie);
            EXPECT_EQ(shownName(), "a-clip.mov");
            EXPECT_TRUE(controller.note().isEmpty()) << controller.note().toStdString();
        } else {
            EXPECT_EQ(shownName(), "b.png");
            EXPECT_EQ(controller.status(), "2/2");
            EXPECT_TRUE(controller.note().contains("Skipped “a-clip.mov”")) << controller.note().toStdString();
        }
    }
}

// Pictures that claim more pixels than can be shown are refused before decoding, with a note
// naming the file and its size; the show goes on past them.
TEST_F(Slideshow, APictureTooLargeIsRefusedWithANote)
{
    // Only the header is read: a PNG whose header claims the size, with one byte of pixel data.
    const auto pngClaiming = [](quint32 width, quint32 height) {
        const auto bigEndian = [](QByteArray& out, quint32 value) {
            for (int shift : {24, 16, 8, 0})
                out.append(char((value >> shift) & 0xff));
        };
        const auto chunk = [&](QByteArray& out, const QByteArray& type, const QByteArray& data) {
            bigEndian(out, quint32(data.size()));
            const QByteArray body = type + data;
            quint32 crc = 0xffffffffu;
            for (char byte : body) {
                crc ^= quint8(byte);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
            out.append(body);
            bigEndian(out, crc ^ 0xffffffffu);
        };
        QByteArray header;
        bigEndian(header, width);
        bigEndian(header, height);
        header.append("\x08\x02\0\0\0", 5);
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        chunk(png, "IHDR", header);
        chunk(png, "IDAT", QByteArray(1, '\0'));
        chunk(png, "IEND", {});
        return png;
    };
    struct Case {
        const char* name;
        quint32 width, height;
    };
    const Case cases[] = {{"wide.png", 40000, 10}, {"square.png", 30000, 30000}, {"tall.png", 20, 32769}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideshowFolder show;
        show.bytes(c.name, pngClaiming(c.width, c.height));
        show.image("z.png", Qt::blue);
        controller.awake();
        controller.load(show.path());
        // The picture arrives through the event loop: this thread never decodes it.
        EXPECT_TRUE(controller.isDecoding());
        EXPECT_TRUE(controller.shownPath().isEmpty());
        ASSERT_TRUE(settled(controller));
        EXPECT_EQ(shownName(), "z.png");
        EXPECT_TRUE(controller.note().contains(c.name)) << controller.note().toStdString();
        EXPECT_TRUE(controller.note().contains(QString("%1 × %2").arg(c.width).arg(c.height)))
            << controller.note().toStdString();
    }
}

TEST_F(Slideshow, TheNextImageIsDecodedAheadAtDisplaySize)
{
    folder.image("a.png", Qt::red, QSize(1000, 500));
    folder.image("b.jpg", Qt::green, QSize(500, 1000));
    folder.bytes("c.mov", "movie");
    controller.setDisplaySize(QSize(200, 200));
    controller.awake();
    controller.load(folder.path());
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.shownImage().size(), QSize(200, 100));
    EXPECT_EQ(controller.prefetchedPath(), folder.file("b.jpg"));
    controller.nextFile();
    ASSERT_TRUE(settled(controller));
    EXPECT_EQ(controller.shownImage().size(), QSize(100, 200));
    EXPECT_TRUE(controller.prefetchedPath().isEmpty()) << "movies are not decoded ahead";
}

} // namespace
