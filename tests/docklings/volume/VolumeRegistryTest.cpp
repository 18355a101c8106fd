#include "AudioService.h"
#include "CVolumeRegistry.h"
#include "PulseServer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the notices the watcher posts (other programs on the bus post the same name).
class CountingRegistry : public CVolumeRegistry
{
public:
    void NotifyTheSystem() override
    {
        ++count;
        CVolumeRegistry::NotifyTheSystem();
    }
    int count = 0;
};

// Lets notices in flight arrive, then tells how many came.
int settled(const CountingRegistry& registry)
{
    QTest::qWait(300);
    return registry.count;
}

TEST(VolumeRegistry, AnnouncesEachRealChangeOfTheOutputOnceAndNothingElse)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService audio;
    ASSERT_TRUE(audio.setVolume(0.5));
    ASSERT_TRUE(audio.setMuted(false));
    QTest::qWait(100);

    CountingRegistry registry;
    ASSERT_EQ(registry.Init(&audio), carbon::kNoErr);
    // What the dockling shows equals the output: the first look finds nothing to say.
    registry.SetVolumeAndMuteValues(128, false);
    EXPECT_EQ(settled(registry), 0);

    struct Step
    {
        QStringList command;
        int notices;
        uint32_t level;
        bool mute;
    } steps[] = {
        {{"set-sink-volume", "@DEFAULT_SINK@", "25%"}, 1, 64, false},
        {{"set-sink-volume", "@DEFAULT_SINK@", "25%"}, 1, 64, false},
        {{"set-sink-mute", "@DEFAULT_SINK@", "1"}, 2, 64, true},
        {{"set-sink-volume", "@DEFAULT_SINK@", "100%"}, 3, 256, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command.join(' ').toStdString());
        int status = -1;
        server.pactl(step.command, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(settled(registry), step.notices);
        EXPECT_EQ(registry.LastVolume(), step.level);
        EXPECT_EQ(registry.LastMute(), step.mute);
    }

    // The server going away and coming back are announced too: readers then find out what there is.
    server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(registry.count, 4, 5000);
    ASSERT_TRUE(server.restart());
    QTRY_VERIFY_WITH_TIMEOUT(registry.count >= 5, 10000);

    // Stopped, it says nothing more.
    registry.Dispose();
    const int before = settled(registry);
    server.pactl({"set-sink-volume", "@DEFAULT_SINK@", "10%"});
    EXPECT_EQ(settled(registry), before);
}

TEST(VolumeRegistry, StoredValuesThatDifferFromTheOutputAreCorrectedByTheFirstLook)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService audio;
    ASSERT_TRUE(audio.setVolume(0.75));
    CountingRegistry registry;
    ASSERT_EQ(registry.Init(&audio), carbon::kNoErr);
    registry.SetVolumeAndMuteValues(20, true);
    // One notice for the level, one for the mute state, as two changes would give.
    QTRY_COMPARE(registry.count, 2);
    EXPECT_EQ(registry.LastVolume(), 192u);
    EXPECT_FALSE(registry.LastMute());
    EXPECT_EQ(settled(registry), 2);
}

} // namespace
