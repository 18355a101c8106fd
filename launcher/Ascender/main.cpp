#include "AscenderRun.h"
#include "Bundle.h"
#include "FirstPaint.h"
#include "FontConfigurationLoader.h"
#include "IconThemeIndexLoader.h"
#include "LazyStandardIconStyle.h"
#include "SettingsAlert.h"
#include "StartWarmUps.h"

#include <QApplication>
#include <QEvent>
#include <QDBusConnection>
#include <QMimeDatabase>
#include <QTextStream>

#include <clocale>
#include <functional>
#include <utility>
#include <thread>

namespace {

// Runs a piece of work once, when the first widget shows.
class OnFirstShow final : public QObject
{
public:
    OnFirstShow(QCoreApplication* app, std::function<void()> work) : m_work(std::move(work)) { app->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_work) {
            qApp->removeEventFilter(this);
            std::exchange(m_work, {})();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    // The file dialog looks its first icons up in the icon theme, whose index is read meanwhile.
    IconThemeIndexLoader iconTheme;
    QApplication app(argc, argv);
    // The file dialog's first icons, where the style does not make them ahead on its thread (which
    // loads the image plug-ins), are read when first drawn and would load the plug-ins on the main
    // thread. Loaded once the dialog shows: while the dialog is built, loading them holds the
    // dynamic loader's lock that the dialog's own threads need to start.
    std::jthread imagePlugins;
    LazyStandardIconStyle* style = nullptr;
    const OnFirstShow pluginsWhenShown(&app, [&imagePlugins, &style] {
        if (!style || !style->makesIconsAhead())
            imagePlugins = std::jthread(StartWarmUps::loadImagePlugins);
    });
    // Ahead, on a thread of their own, in the order the dialog first waits on them: Qt's
    // accessibility bridge connects to the session bus (and waits on it) when the dialog's first
    // button gets its text; the file list names each file's type from the MIME database
    // (thread-safe, read once per process); the dialog opens on desktop entries.
    const std::jthread warmUps([] {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QDBusConnection::sessionBus();
        QMimeDatabase().mimeTypeForFile(QStringLiteral("start.desktop"), QMimeDatabase::MatchExtension).comment();
    });
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Ascender"));
    style = new LazyStandardIconStyle;
    QApplication::setStyle(style);
    style->lookUpThemeAhead(LazyStandardIconStyle::openDialogFirstIcons());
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
