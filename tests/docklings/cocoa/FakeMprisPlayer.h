/*
 * Stands in for a media player on D-Bus so that tests can see which calls reach it. The two
 * adaptors are children of the player object and are exported along with it; their slots do
 * nothing but append a line to the player's shared call list. Calls arrive through the event loop,
 * so a test has to let that run before it reads the list.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// A music player on the test's session bus: it owns "org.mpris.MediaPlayer2.<name>" on a
// connection of its own, serves the MPRIS root and player interfaces at /org/mpris/MediaPlayer2
// and records every call as "<interface>.<method>". It can appear and vanish as often as wanted.
class FakeMprisPlayer : public QObject
{
    Q_OBJECT
public:
    explicit FakeMprisPlayer(const QString& name = QStringLiteral("fakeplayer"));
    ~FakeMprisPlayer() override;

    QString busName() const { return QStringLiteral("org.mpris.MediaPlayer2.") + m_name; }
    bool appear();
    void vanish();
    bool isPresent() const { return m_present; }

    // Grows in order of arrival; a test clears it before the next step it wants to look at alone.
    QStringList calls;

private:
    QString m_name;
    // Qt hands back the existing connection for a known name, so fakes that exist together need
    // different names.
    QString m_connectionName;
    bool m_present = false;
    // Stays true through vanish(), unlike m_present.
    bool m_registered = false;
};


class FakeMprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
public:
    explicit FakeMprisRoot(FakeMprisPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString identity() const { return QStringLiteral("Fake Player"); }
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
public slots:
    void Quit() { record("Quit"); }
    void Raise() { record("Raise"); }

private:
    void record(const char* method) { m_player->calls.append(QStringLiteral("org.mpris.MediaPlayer2.") + method); }
    // Not owned: the player is the adaptor's QObject parent and deletes it.
    FakeMprisPlayer* m_player;
};

class FakeMprisPlayerInterface : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
public:
    explicit FakeMprisPlayerInterface(FakeMprisPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
public slots:
    void PlayPause() { record("PlayPause"); }
    void Play() { record("Play"); }
    void Pause() { record("Pause"); }
    void Next() { record("Next"); }
    void Previous() { record("Previous"); }
    void Stop() { record("Stop"); }

private:
    void record(const char* method) { m_player->calls.append(QStringLiteral("org.mpris.MediaPlayer2.Player.") + method); }
    FakeMprisPlayer* m_player;
};
