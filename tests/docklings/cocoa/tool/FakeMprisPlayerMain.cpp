/*
 * Runs the fake player as a program of its own: it claims the bus name, exits with 1 if that
 * fails, and otherwise stays in the event loop.
 */
#include "FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

// Owns org.mpris.MediaPlayer2.<name> on the session bus until killed, and prints each call.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("fakeplayer");
    FakeMprisPlayer player(name);
    if (!player.appear()) {
        QTextStream(stderr) << "fake-mpris-player: cannot own " << player.busName() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "fake-mpris-player: " << player.busName() << Qt::endl;
    QTimer poll;
    // Counts the entries of player.calls already printed, so a tick prints just the new ones: with
    // 3 shown and 5 recorded, it prints entries 3 and 4.
    qsizetype shown = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (; shown < player.calls.size(); ++shown)
            QTextStream(stdout) << player.calls.at(shown) << Qt::endl;
    });
    poll.start(100);
    return app.exec();
}
