// What a settings file costs by its size: reading it whole as a program's start does, and writing
// it whole as every change does (encoding, then the atomic write with its flush), at 256 KB to
// 32 MB, on the main thread. Two shapes: Diskwright's saved agreement sets (sixteen languages of
// licence text a set, each text kept twice) and many small values of every kind. "held_MB" is
// what the process grew by while the settings read are held.
//
//   settings_size_bench [--benchmark_filter=...]
#include "AtomicFile.h"
#include "BenchMain.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// Resident memory now, in bytes.
qint64 residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

// About 24 KB of licence text, with the marks XML escapes.
QString licenceText(int set, int language)
{
    QString text;
    for (int paragraph = 0; text.size() < 24000; ++paragraph)
        text += QStringLiteral("%1.%2.%3 The licensor grants you a non-exclusive licence to use the Software \u201cas is\u201d; "
                               "the terms & conditions below <including warranty> apply in full.\n")
                    .arg(set)
                    .arg(language)
                    .arg(paragraph);
    return text;
}

QVariantMap agreementSets(qint64 bytes)
{
    QVariantList sets;
    // A set is about 0.8 MB written; the last one is cut short to come near the size asked for.
    for (int set = 0; qint64(sets.size()) * 800 * 1024 < bytes; ++set) {
        QVariantList values;
        const int languages = int(qMin<qint64>(16, 1 + (bytes - qint64(set) * 800 * 1024) / (50 * 1024)));
        for (int language = 0; language < languages; ++language) {
            const QString text = licenceText(set, language);
            values.append(QVariantMap{{QStringLiteral("lang"), QStringLiteral("Language %1").arg(language)},
                                      {QStringLiteral("fulltext"), text},
                                      {QStringLiteral("text"), text}});
        }
        sets.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Product %1").arg(set)},
                                {QStringLiteral("values"), values}});
    }
    return {{QStringLiteral("agreesets"), sets}, {QStringLiteral("mainwinPOS"), QStringLiteral("120 300 480 360")}};
}

QVariantMap manyValues(qint64 bytes)
{
    QVariantMap settings;
    // An entry is about 370 bytes written.
    for (qint64 i = 0; i * 370 < bytes; ++i) {
        settings.insert(QStringLiteral("Window %1").arg(i),
                        QVariantMap{{QStringLiteral("Scale"), 0.25 * double(i) + 1.0 / 3},
                                    {QStringLiteral("Count"), i * 7919},
                                    {QStringLiteral("Shown"), i % 2 == 0},
                                    {QStringLiteral("Stamp"), QDateTime::fromSecsSinceEpoch(1100000000 + i * 3600, Qt::UTC)},
                                    {QStringLiteral("Colour"), QByteArray::fromHex("3f3f3f80ff00ff00")},
                                    {QStringLiteral("Recent"), QVariantList{QStringLiteral("a & b"), -i}}});
    }
    return settings;
}

QVariantMap settingsOf(int shape, qint64 bytes)
{
    return shape == 0 ? agreementSets(bytes) : manyValues(bytes);
}

QString settingsPath()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Library/Preferences");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/org.desksuite.SettingsSizeBench.plist");
}

void setLabel(benchmark::State& state, qint64 fileBytes)
{
    state.SetLabel((state.range(0) == 0 ? "agreement sets, " : "many values, ") + std::to_string(fileBytes / 1024) + " KB");
    state.counters["file_MB"] = double(fileBytes) / double(kMiB);
}

// A program's start: the whole file read and decoded.
void startReading(benchmark::State& state)
{
    const QString path = settingsPath();
    const std::optional<QByteArray> xml =
        PropertyList::toXml(settingsOf(int(state.range(0)), state.range(1) * 1024), nullptr, PropertyList::kMaxBytes);
    if (!xml || !AtomicFile::writeFile(path, *xml)) {
        state.SkipWithError("could not write the settings file");
        return;
    }
    qint64 held = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        std::optional<QVariant> root = PropertyList::read(path, nullptr, PropertyList::kMaxBytes);
        QVariantMap settings = root ? root->toMap() : QVariantMap();
        held = qMax(held, residentBytes() - before);
        benchmark::DoNotOptimize(settings);
        if (settings.isEmpty())
            state.SkipWithError("the settings file did not read back");
    }
    setLabel(state, xml->size());
    state.counters["held_MB"] = double(held) / double(kMiB);
}

// One change: the whole file encoded and written again, flushed to the disk.
void changeWriting(benchmark::State& state)
{
    const QString path = settingsPath();
    QVariantMap settings = settingsOf(int(state.range(0)), state.range(1) * 1024);
    qint64 written = 0;
    qint64 change = 0;
    for (auto _ : state) {
        settings.insert(QStringLiteral("Changed"), ++change);
        const std::optional<QByteArray> xml = PropertyList::toXml(settings, nullptr, PropertyList::kMaxBytes);
        if (!xml || !AtomicFile::writeFile(path, *xml)) {
            state.SkipWithError("could not write the settings file");
            return;
        }
        written = xml->size();
    }
    setLabel(state, written);
}

void sizes(benchmark::internal::Benchmark* bench)
{
    for (int shape : {0, 1})
        for (qint64 kib : {256, 1024, 2048, 4096, 8192, 16384, 32768})
            bench->Args({shape, kib});
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
}

BENCHMARK(startReading)->Apply(sizes);
BENCHMARK(changeWriting)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
