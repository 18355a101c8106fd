#include "DockHost.h"
#include "DockServer.h"
#include "FontConfigurationLoader.h"
#include "LibraryPaths.h"
#include "SettingsAlert.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>

#include <clocale>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

// Only what is safe in a signal handler: the event loop reads the byte and quits.
void requestQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(quitPipe[1], &byte, 1);
}

int32_t orientationNamed(const QString& edge)
{
    if (edge == QLatin1String("top"))
        return DockServer::Top;
    if (edge == QLatin1String("left"))
        return DockServer::Left;
    if (edge == QLatin1String("right"))
        return DockServer::Right;
    if (edge == QLatin1String("bottom"))
        return DockServer::Bottom;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("dockhost"));
    // A dockling's windows come and go; only Quit or a signal ends the host.
    QApplication::setQuitOnLastWindowClosed(false);
    // Docklings report settings they cannot read or write through the host's alert.
    SettingsAlert::install();
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads dockling bundles and shows their tiles and menus."));
    parser.addHelpOption();
    QCommandLineOption edgeOption(QStringLiteral("edge"), QStringLiteral("Screen edge of the strip: bottom, top, left or right."),
                                  QStringLiteral("edge"), QStringLiteral("bottom"));
    parser.addOption(edgeOption);
    parser.addPositionalArgument(QStringLiteral("docklings"),
                                 QStringLiteral("Dockling bundles to load; without any, those in ~/Library/Docklings, "
                                                "or else the suite's own."),
                                 QStringLiteral("[bundle.dockling...]"));
    parser.process(app);

    const int32_t orientation = orientationNamed(parser.value(edgeOption));
    if (orientation == 0) {
        err << "dockhost: unknown edge " << parser.value(edgeOption) << Qt::endl;
        return 2;
    }
    QStringList paths = parser.positionalArguments();
    const QString ownFolder = LibraryPaths::library() + QStringLiteral("/Docklings");
    if (paths.isEmpty())
        paths = DockHost::docklingsIn(ownFolder);
    // A user without docklings of their own (a new account, started from the menu) gets the
    // suite's, which sit beside the host's bundle.
    if (paths.isEmpty())
        paths = DockHost::docklingsIn(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../..")).absolutePath());

    DockHost host(orientation);
    for (const QString& path : paths) {
        QString error;
        if (!host.addBundle(path, &error))
            err << "dockhost: " << error << Qt::endl;
    }
    if (host.count() == 0) {
        err << "dockhost: no dockling is running; put dockling bundles in " << ownFolder
            << " or name them on the command line" << Qt::endl;
        return 1;
    }
    QObject::connect(&host, &DockHost::docklingFailed, &app, [&err](const QString& failure) {
        err << "dockhost: " << failure << Qt::endl;
    });
    QObject::connect(&host, &DockHost::started, &app, [&err](int running) {
        if (running == 0) {
            err << "dockhost: no dockling is running" << Qt::endl;
            QApplication::exit(1);
        }
    });
    // The strip draws no text: fontconfig is waited for only once the docklings, which do, load.
    QObject::connect(&host, &DockHost::docklingsLoading, &app, [&fonts] { fonts.wait(); });
    // The strip paints with its tiles empty; the docklings' libraries load right after.
    host.show();
    host.startAfterFirstPaint();

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) == 0) {
        auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
        std::signal(SIGTERM, requestQuit);
        std::signal(SIGINT, requestQuit);
    }
    QObject::connect(&host, &DockHost::quitRequested, &app, &QApplication::quit);

    const int status = app.exec();
    host.shutdown();
    return status;
}
