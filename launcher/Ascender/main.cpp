#include "AscenderRun.h"
#include "Bundle.h"
#include "FirstPaint.h"
#include "FontConfigurationLoader.h"
#include "IconThemeIndexLoader.h"
#include "LazyStandardIconStyle.h"
#include "SettingsAlert.h"

#include <QApplication>
#include <QImageReader>
#include <QTextStream>

#include <clocale>
#include <thread>

namespace {

// The first image read by name loads every image-format plug-in, to ask each whether it can read
// it; the file dialog's first icon does so on the main thread unless this thread has done it.
class ImagePluginWarmup
{
public:
    ImagePluginWarmup()
        : m_thread([] { QImageReader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png")).format(); })
    {
    }
    ~ImagePluginWarmup() { m_thread.join(); }
    ImagePluginWarmup(const ImagePluginWarmup&) = delete;
    ImagePluginWarmup& operator=(const ImagePluginWarmup&) = delete;

private:
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    // The file dialog looks its first icons up in the icon theme, whose index is read meanwhile.
    IconThemeIndexLoader iconTheme;
    QApplication app(argc, argv);
    const ImagePluginWarmup imagePlugins;
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Ascender"));
    QApplication::setStyle(new LazyStandardIconStyle);
    SettingsAlert::install();
    runAfterFirstPaint(nullptr, &app, [&iconTheme] { iconTheme.release(); });
    fonts.wait();
    const Ascender ascender(Ascender::helperInBundle(Bundle::mainBundle().bundlePath()));
    AscenderRun run = AscenderRun::withDialogs();
    const auto shown = run.alert;
    run.alert = [shown](const QString& title, const QString& message) {
        QTextStream(stderr) << "Ascender: " << title << ": " << message << Qt::endl;
        shown(title, message);
    };
    return run.run(ascender);
}
