/*
 * Checks a clock dockling that divides the day into a thousand beats: the arithmetic alone, the
 * text at fixed instants, the pixels on the tile and the menu that switches the reference. Where
 * the reference matters, a test stores it with choose() before start(), which pins the time and
 * draws on the fixture's tile. The result is then read back from the surface that the shared
 * DockServer holds for that tile. The menu test creates its dockling through DocklingGlue instead,
 * so that it also covers the class table and the command numbers. The arithmetic test needs no
 * fixture.
 */
#include "Beatclock.h"
#include "CocoaTestSupport.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace CocoaTestSupport;

namespace {

const QString kBundle = QStringLiteral(SUITE_PRODUCTS_DIR "/Beatclock.dockling");
const QString kIdentifier = QStringLiteral("org.desksuite.dockling.beatclock");

// The text must end in Z: Qt reads an ISO date without an offset as local time, and the expected
// beats would then depend on the machine's time zone.
qint64 utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

class BeatclockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        tile = DockServer::instance().createTile();
        bundle = Bundle::open(kBundle);
        ASSERT_TRUE(bundle);
    }
    void TearDown() override
    {
        // The clock goes before its tile, because its window was made for that tile number.
        clock.reset();
        DockServer::instance().destroyTile(tile);
    }

    Beatclock& start(qint64 now)
    {
        // The lambda reads this member at each call, so the clock sees a fixed instant until a
        // test changes it. Setting the clock has to come before initWithBundle(), which already
        // produces the first text.
        this->now = now;
        clock = std::make_unique<Beatclock>();
        clock->setClock([this] { return this->now; });
        clock->initWithBundle(bundle, std::make_unique<DocklingWindow>(tile, QRect(0, 0, 128, 128)));
        return *clock;
    }
    void choose(const QString& reference)
    {
        // Exactly one of the two keys gets "YES". They are stored as strings, the same form that
        // the first-start test finds in the preferences file.
        UserDefaults domain(kIdentifier);
        UserDefaults::Batch batch(domain);
        domain.setObject("Beatclock", reference == "Beatclock" ? "YES" : "NO");
        domain.setObject("SwatchTime", reference == "Beatclock" ? "NO" : "YES");
    }

    QString home;
    std::shared_ptr<Bundle> bundle;
    std::unique_ptr<Beatclock> clock;
    qint64 now = 0;
    int32_t tile = 0;
};

// One instant and reference with the whole beats expected, without the "@" and the dot.
struct TimeCase
{
    const char* at;
    const char* reference;
    int beats;
};

TEST_F(BeatclockTest, TheTextAtTheInstantsThatMatter)
{
    // A beat lasts 86.4 seconds and fractions are dropped. 23:00 UTC is 82800 seconds, 958.33
    // beats, so 958; SwatchTime adds an hour, which makes it midnight and 0. Noon is 500, or 541
    // one hour on (46800 / 86.4 = 541.67). The step from 0 to 1 lies between 86 and 87 seconds.
    // The last three dates lie beyond the range of a signed 32-bit second count, and the one in
    // 2107 beyond the unsigned range too.
    const std::vector<TimeCase> cases = {
        {"2024-03-10T23:00:00Z", "SwatchTime", 0},
        {"2024-03-10T23:00:00Z", "Beatclock", 958},
        {"2024-03-10T12:00:00Z", "Beatclock", 500},
        {"2024-03-10T12:00:00Z", "SwatchTime", 541},
        {"2024-03-10T22:59:59Z", "SwatchTime", 999},
        {"2024-03-10T00:01:26Z", "Beatclock", 0},
        {"2024-03-10T00:01:27Z", "Beatclock", 1},
        {"2038-01-19T12:00:00Z", "Beatclock", 500},
        {"2040-07-01T06:00:00Z", "Beatclock", 250},
        {"2107-02-07T12:00:00Z", "SwatchTime", 541},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(std::string(c.at) + " " + c.reference);
        choose(c.reference);
        Beatclock& beatclock = start(utc(c.at));
        // The first text came with the start; the next two blink.
        const QString number = QString::number(c.beats);
        // Each call flips the dot, so these three lines depend on their order and on nothing else
        // having asked for the text since the start.
        EXPECT_EQ(beatclock.currentInternetTime(), "@" + number + " .");
        EXPECT_EQ(beatclock.currentInternetTime(), "@" + number);
        EXPECT_EQ(beatclock.currentInternetTime(), "@" + number + " .");
    }
}

TEST_F(BeatclockTest, AFirstStartStoresTheDefaultsAndTheMenuSwitchesTheReference)
{
    // The entry count in the table has to match the array. The fixture's own clock stays null in
    // this test, since the glue creates the dockling.
    const PluginClassEntry entries[] = {{"Beatclock", nullptr, []() -> QObject* { return new Beatclock; }}};
    const PluginClassTable table = {kPluginAbiVersion, 1, entries};
    // At this version the older build shows no warning window.
    UserDefaults::global().setInteger("SuiteSystemVersion", 0x1002);
    DocklingGlue glue(DocklingGlue::Build::Older, &table);
    ASSERT_EQ(glue.init(tile, QUrl::fromLocalFile(kBundle).toEncoded().constData()), 0);
    auto* beatclock = static_cast<Beatclock*>(glue.dockling());
    const QString domainFile = home + "/Library/Preferences/" + kIdentifier + ".plist";
    // Nothing was chosen beforehand, so these values come from the dockling's own start.
    EXPECT_EQ(PropertyList::read(domainFile).value_or(QVariant()).toMap(),
              (QVariantMap{{"SwatchTime", "YES"}, {"Beatclock", "NO"}}));

    const QVariantList first = glue.menuDescription();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].toMap().value("name"), "Beatclock");
    // An entry that is off has no "mark" key at all; the chosen one carries 2.
    EXPECT_FALSE(first[0].toMap().contains("mark"));
    EXPECT_EQ(first[1].toMap().value("name"), "SwatchTime");
    EXPECT_EQ(first[1].toMap().value("mark"), 2);

    // Numbers count from 1 in menu order, so 1 is Beatclock and 2 is SwatchTime.
    glue.doMenuCommand(1);
    EXPECT_TRUE(beatclock->hasMenuChanged());
    EXPECT_EQ(PropertyList::read(domainFile).value_or(QVariant()).toMap(),
              (QVariantMap{{"SwatchTime", "NO"}, {"Beatclock", "YES"}}));
    const QVariantList second = glue.menuDescription();
    EXPECT_EQ(second[0].toMap().value("mark"), 2);
    EXPECT_FALSE(second[1].toMap().contains("mark"));
    glue.doMenuCommand(2);
    EXPECT_EQ(UserDefaults(kIdentifier).stringForKey("SwatchTime"), "YES");
    glue.terminate();
}

TEST_F(BeatclockTest, TheTileShowsTheTimeOnItsBackgroundAndIsRedrawnEverySecond)
{
    choose("Beatclock");
    QSignalSpy drawn(&DockServer::instance(), &DockServer::tileUpdated);
    Beatclock& beatclock = start(utc("2024-03-10T12:00:00Z"));
    ASSERT_GE(drawn.count(), 1) << "drawn at the start";
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    // The surface changes with later drawing, so a deep copy keeps this moment.
    const QImage withText = surface->copy();
    // Images in different formats compare unequal in Qt, hence the conversion to the surface's
    // format.
    EXPECT_EQ(withText, beatclock.displayImage().convertToFormat(withText.format()));
    // The background fills the tile inside its rounded edge; its corners stay clear.
    EXPECT_GT(qAlpha(withText.pixel(64, 104)), 200);
    EXPECT_EQ(qAlpha(withText.pixel(0, 0)), 0);
    // Dark text lies in the band above 40 from the bottom, to the right of 10.
    int dark = 0;
    // On a tile 128 high, 40 from the bottom is row 88, which ends the band. Demanding high alpha
    // as well as low grey keeps clear pixels, whose grey value is also 0, from counting as text.
    for (int y = 40; y < 88; ++y)
        for (int x = 10; x < 128; ++x)
            if (qGray(withText.pixel(x, y)) < 80 && qAlpha(withText.pixel(x, y)) > 200)
                ++dark;
    EXPECT_GT(dark, 60);

    // Clearing drops the updates made by the start, so the two awaited ones must come from later
    // redraws. At one a second they take about two seconds of the five allowed.
    drawn.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn.count() >= 2; }, 5000)) << "the timer redraws the tile";
    // "@500" and "@500 ." alternate, and the tile shows the difference.
    beatclock.updateDisplayWithString("@500");
    const QImage a = surface->copy();
    beatclock.updateDisplayWithString("@500 .");
    EXPECT_NE(a, surface->copy());
}

// One to three digits, with and without the blinking dot: every dark pixel stands on the face,
// at least 10 in from the right edge, and the dot shows.
TEST_F(BeatclockTest, TheTextStaysOnTheFaceWithEveryNumberOfDigits)
{
    // The instant is of no interest here, as the texts are handed to the display directly.
    Beatclock& beatclock = start(utc("2024-03-10T12:00:00Z"));
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    for (const QString digits : {"0", "58", "999"}) {
        SCOPED_TRACE(digits.toStdString());
        beatclock.updateDisplayWithString("@" + digits);
        const QImage plain = surface->copy();
        beatclock.updateDisplayWithString("@" + digits + " .");
        const QImage dotted = surface->copy();
        EXPECT_NE(plain, dotted) << "the dot is drawn";
        for (const QImage& image : {plain, dotted}) {
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 80 && qAlpha(image.pixel(x, y)) > 200) {
                        ++dark;
                        // 128 less the margin of 10 gives 118, so column 117 is the last that may
                        // be dark.
                        EXPECT_LT(x, 118) << "at " << x << "," << y;
                    }
            // Without this an empty tile would pass, since the loop above would find nothing to
            // object to.
            EXPECT_GT(dark, 30);
        }
    }
}

TEST_F(BeatclockTest, WithoutItsPictureTheTextStandsOnAClearTile)
{
    QTemporaryDir folder;
    const QString bare = writeBundle(folder.path(), "Bare", {{"CFBundleIdentifier", kIdentifier}});
    // Replaces the bundle opened in SetUp, before start() hands it to the clock. The new one has
    // the same identifier but an empty Resources folder, so there is no picture to load.
    bundle = Bundle::open(bare);
    ASSERT_TRUE(bundle);
    start(utc("2024-03-10T12:00:00Z"));
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    // The same pixel is opaque when the background is present.
    EXPECT_EQ(qAlpha(surface->pixel(64, 104)), 0);
}

TEST(BeatclockArithmetic, BeatsAreWholeNumbersOfTheDay)
{
    // True counts from midnight UTC, false from an hour earlier. So 82800 with false becomes 86400
    // and wraps to 0, while -1 with true wraps to 86399 and gives 999. For 2^40 the remainder is
    // 2176 seconds, hence 25 beats; a result cut to 32 bits on the way would be 0 seconds.
    EXPECT_EQ(Beatclock::beatsAt(0, true), 0);
    EXPECT_EQ(Beatclock::beatsAt(43200, true), 500);
    EXPECT_EQ(Beatclock::beatsAt(86399, true), 999);
    EXPECT_EQ(Beatclock::beatsAt(86400, true), 0);
    EXPECT_EQ(Beatclock::beatsAt(82800, false), 0);
    EXPECT_EQ(Beatclock::beatsAt(-3600, false), 0) << "before 1970 the day still wraps";
    EXPECT_EQ(Beatclock::beatsAt(-1, true), 999);
    EXPECT_EQ(Beatclock::beatsAt(qint64(1) << 40, true), int(((qint64(1) << 40) % 86400) * 10 / 864));
}

} // namespace
