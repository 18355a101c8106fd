// A dock document of 50 tabs x 200 items written to and read from its ".kldock" bytes, per item,
// with the file size as a counter; with every twentieth item holding its own icon, and without.
// The goals: write plus read at most 100 ms, and at most 60 ms without custom icons (the last
// benchmark times the two together and shows its goal beside it).
#include "BenchMain.h"
#include "KLSkinManager.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <memory>

namespace {

constexpr int kTabs = 50;
constexpr int kItemsPerTab = 200;
constexpr int kItems = kTabs * kItemsPerTab;

class BenchHost final : public KavelDocumentHost
{
public:
    std::shared_ptr<KLSkinManager> getSkinManager() override { return skins; }
    QString getSkinType() const override { return QStringLiteral("KLStandard"); }
    QWidget* getChangingSkinsPanel() override { return nullptr; }
    std::shared_ptr<KLSkinManager> skins = std::make_shared<KLSkinManager>(QStringLiteral("/nonexistent"));
};

// Items as people make them: paths and links, every tenth with its own font, every twentieth
// with its own 32 x 32 icon, the skins' settings on every tab.
struct Dock
{
    BenchHost host;
    KavelDocument document{host};

    explicit Dock(bool withIcons)
    {
        KavelSkinDataPtr window = document.getWindowData();
        window->addSkinPrefsData(QStringLiteral("KLStandard"), {{QStringLiteral("Location"), QStringLiteral("Right")}});
        QImage icon(32, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                icon.setPixel(x, y, qRgba(x * 8, y * 8, (x * y) & 0xff, 255));
        for (int t = 0; t < kTabs; ++t) {
            auto tab = KavelViewData::create();
            tab->setLabel(QStringLiteral("Tab %1").arg(t));
            tab->setOrder(t);
            tab->addSkinPrefsData(QStringLiteral("Nocturne"), {{QStringLiteral("Columns"), 5}, {QStringLiteral("Alpha"), 0.8}});
            for (int i = 0; i < kItemsPerTab; ++i) {
                auto item = KavelItemData::create();
                item->setLabel(QStringLiteral("Document %1-%2").arg(t).arg(i));
                item->setType(i % 3 ? QStringLiteral("File") : QStringLiteral("Web Link"));
                item->setRawLink(i % 3 ? QStringLiteral("/Users/jo/Documents/Project %1/File %2.txt").arg(t).arg(i)
                                       : QStringLiteral("http://example.org/%1/%2").arg(t).arg(i));
                item->setNotes(QStringLiteral("Note"));
                if (i % 10 == 0) {
                    item->setCustomFont(true);
                    item->setLabelFont(QFont(QStringLiteral("DejaVu Sans"), 11));
                }
                if (withIcons && i % 20 == 0) {
                    item->setCustomIcon(true);
                    item->setIconPicture(icon);
                }
                tab->getItemData().append(item);
            }
            window->getTabData().append(tab);
        }
    }
};

Dock& dock(bool withIcons)
{
    static Dock* withOwnIcons = new Dock(true);
    static Dock* plain = new Dock(false);
    return withIcons ? *withOwnIcons : *plain;
}

void BM_WriteDock(benchmark::State& state)
{
    Dock& dock = ::dock(state.range(0) != 0);
    qsizetype size = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = dock.document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
        size = bytes->size();
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["file_bytes"] = double(size);
    state.counters["bytes_per_item"] = double(size) / kItems;
}
BENCHMARK(BM_WriteDock)->ArgName("own_icons")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadDock(benchmark::State& state)
{
    Dock& dock = ::dock(state.range(0) != 0);
    const QByteArray bytes = *dock.document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
    KavelDocument reader(dock.host);
    for (auto _ : state) {
        const bool loaded = reader.loadDataRepresentation(bytes, KavelDocument::kDocumentType, nullptr);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReadDock)->ArgName("own_icons")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The figure the goals are about: the dock written, then read back into an open document.
void BM_WriteAndReadDock(benchmark::State& state)
{
    const bool withIcons = state.range(0) != 0;
    Dock& dock = ::dock(withIcons);
    KavelDocument reader(dock.host);
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = dock.document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
        const bool loaded = reader.loadDataRepresentation(*bytes, KavelDocument::kDocumentType, nullptr);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["goal_ms"] = withIcons ? 100 : 60;
}
BENCHMARK(BM_WriteAndReadDock)->ArgName("own_icons")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
