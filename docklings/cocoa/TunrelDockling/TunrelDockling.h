#pragma once

#include "Dockling.h"

#include <QDBusConnection>
#include <QStringList>

// Remote control for a music player on the session bus (any "org.mpris.MediaPlayer2.*" name).
// While a player is there the menu offers quit, show, play/pause, previous, next and stop, each a
// call of the player's MPRIS interface; while none is, one entry starts the desktop's default
// audio player. Players are followed by the bus's name-owner changes; the one that appeared
// first among those still there is driven. Menu titles come from the bundle's strings table
// "LocalizedStrings".
class TunrelDockling : public Dockling
{
    Q_OBJECT
public:
    enum Command { Quit, Activate, Play, Previous, Next, Stop };

    static const QString kPlayerPrefix;
    static const QString kPlayerPath;

    TunrelDockling();
    ~TunrelDockling() override;

    // The bus to use; set before initWithBundle. The session bus otherwise.
    void setConnection(const QDBusConnection& connection) { m_bus = connection; }

    void initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window) override;
    std::shared_ptr<QMenu> menu() override;
    std::shared_ptr<QMenu> buildRunningMenu();
    std::shared_ptr<QMenu> buildOffMenu();

    void runAction(QAction* sender);
    void runOffAction(QAction* sender);

    bool isPlayerRunning() const { return !m_players.isEmpty(); }
    // The bus name of the player driven; empty when none is there.
    QString player() const { return m_players.value(0); }

    // The interface and method a command calls.
    static QString interfaceFor(Command command);
    static QString methodFor(Command command);

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    QString title(const QString& key) const;
    void reportSendFailure(const QString& why);
    // A window, not only a log line: Open Music Player must not do nothing silently.
    void showPlayerProblem(const QString& text, const QString& informative);

    QDBusConnection m_bus;
    QStringList m_players;
    bool m_watching = false;
};
