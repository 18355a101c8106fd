// The audio service's volume read and set against a private PulseAudio null output, beside pactl
// doing the same from a new process each time. Goal: under 1 ms each for the service.
#include "AudioService.h"
#include "BenchMain.h"
#include "PulseServer.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<PulseServer> server;
std::unique_ptr<AudioService> audio;

bool ready()
{
    // The server is kept even when it fails to run, so the attempt and its message happen once;
    // later calls find `audio` null and return false.
    if (!server) {
        server = std::make_unique<PulseServer>();
        if (!server->isRunning()) {
            std::fprintf(stderr, "no PulseAudio server: %s\n", qPrintable(server->failure()));
            return false;
        }
        audio = std::make_unique<AudioService>();
    }
    return audio && audio->isAvailable();
}

void BM_VolumeRead(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no audio output");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->volume());
}
BENCHMARK(BM_VolumeRead)->Unit(benchmark::kMicrosecond);

void BM_VolumeSet(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no audio output");
        return;
    }
    int step = 0;
    // Steps through 0.00, 0.01 up to 0.99 and back to 0.00, so no call repeats the volume set just
    // before it.
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->setVolume((step++ % 100) / 100.0));
}
BENCHMARK(BM_VolumeSet)->Unit(benchmark::kMicrosecond);

void BM_MuteSet(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no audio output");
        return;
    }
    bool mute = false;
    // The flag flips before the call, so the first one mutes and the next unmutes.
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->setMuted(mute = !mute));
}
BENCHMARK(BM_MuteSet)->Unit(benchmark::kMicrosecond);

// Milliseconds per call of `call`, over `count` calls.
template <typename Call>
double perCall(int count, Call call)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        call(i);
    // 500 calls taking 100,000,000 ns are 100 ms together, or 0.2 ms each.
    return clock.nsecsElapsed() / 1e6 / count;
}

// Passed to runQtBenchmarks as `finish`, so it runs after the benchmarks while the QApplication
// still exists. If a filter left them all out, ready() starts the server here.
void summary()
{
    if (!ready())
        return;
    const double read = perCall(500, [](int) { benchmark::DoNotOptimize(audio->volume()); });
    const double set = perCall(500, [](int i) { audio->setVolume((i % 100) / 100.0); });
    // Far fewer rounds than for the service, because each call here pays for a whole new process.
    const double pactlRead =
        perCall(20, [](int) { server->pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")}); });
    const double pactlSet = perCall(20, [](int i) {
        server->pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QString::number(i) + '%'});
    });
    std::printf("volume read: %.3f ms per call (pactl get-sink-volume %.3f ms, %.0fx faster)\n", read, pactlRead,
                pactlRead / read);
    std::printf("volume set:  %.3f ms per call (pactl set-sink-volume %.3f ms, %.0fx faster)\n", set, pactlSet,
                pactlSet / set);
    std::printf("goal under 1 ms each: %s\n", read < 1.0 && set < 1.0 ? "met" : "NOT met");
    // The client goes before the server it talks to, and both go before the application does,
    // rather than when the globals are destroyed at exit.
    audio.reset();
    server.reset();
}

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv, {}, summary);
}
