// Discdeck's menu for a disc of 99 tracks: the volumes listed, the table of contents read, the
// record taken from the cache and the description built, as on every click on the tile (the goal
// is under a millisecond). A second run leaves the titles out (a disc without a record).
#include "AudioCDFixtures.h"
#include "BenchMain.h"
#include "CAudioCDDockling.h"
#include "CDocklingThread.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <plist/plist.h>

namespace {

// Plays nothing: the menu is what is measured.
class SilentPlayer : public TrackPlayer
{
public:
    bool Open(const AudioCDVolume&, const AudioCDEntry&) override { return true; }
    void SetPaused(bool) override {}
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool IsDone() const override { return false; }
    double Seconds() const override { return 0; }
};

void menuOf99Tracks(benchmark::State& state, bool titled)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/media";
    std::vector<int32_t> starts;
    for (int i = 0; i < 99; ++i)
        starts.push_back(i * 3000);
    AudioCDFixtures::makeFolderVolume(root, "Ninety-nine", starts, 99 * 3000);
    AudioCDVolumes::Options options;
    options.roots = {root};
    options.drives = false;
    options.pollMs = 0;
    AudioCDVolumes volumes(options);
    SilentPlayer player;
    auto cache = std::make_shared<CDDBCache>(CDocklingThread::ThreadLock(), dir.path() + "/cache.plist");
    if (titled) {
        const auto toc = CDTableOfContents::parse(volumes.tableOfContents(volumes.volumes().value(0)));
        QString record = "# xmcd\r\nDTITLE=Someone / Ninety-nine Songs\r\n";
        for (int i = 0; i < 99; ++i)
            record += QStringLiteral("TTITLE%1=Song number %1 with a longer title\r\n").arg(i);
        cache->store(CDDBDiscKey(ComputeCDDBDiscInfo(*toc)->discId), record + ".\r\n");
    }
    CAudioCDDockling dockling(CAudioCDDockling::Services{nullptr, &volumes, &player, cache});
    dockling.LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), 9, false);
    for (auto _ : state) {
        plist_t menu = dockling.GetMenu();
        benchmark::DoNotOptimize(menu);
        if (plist_array_get_size(menu) != 7 + 1 + 1 + 99 + 7)
            state.SkipWithError("the menu is not the one of a 99-track disc");
        plist_free(menu);
    }
}

void BM_MenuFor99TitledTracks(benchmark::State& state)
{
    menuOf99Tracks(state, true);
}
void BM_MenuFor99UntitledTracks(benchmark::State& state)
{
    menuOf99Tracks(state, false);
}
BENCHMARK(BM_MenuFor99TitledTracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFor99UntitledTracks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
