/*
 * Drives an MPRIS music player from the menu of a Dock tile. initWithBundle subscribes to the
 * bus's owner changes and then fills m_players with the names already present; nameOwnerChanged
 * keeps that list current, and its first entry is the player driven. menu() builds the running or
 * the off menu from the list. A chosen item comes back through runAction, which turns the command
 * stored in it into a D-Bus call, or through runOffAction, which launches an audio application
 * instead.
 */
#include "TunrelDockling.h"

#include "Bundle.h"
#include "DefaultAudioPlayer.h"
#include "Workspace.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMenu>
#include <QMessageBox>
#include <QtDebug>

const QString TunrelDockling::kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString TunrelDockling::kPlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString kStrings = QStringLiteral("LocalizedStrings");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// One row of the running menu. A null key stands for a separator, and the command beside it is not
// read.
struct Entry
{
    const char* key;
    TunrelDockling::Command command;
};

// "tunrelEncodePlaylist" and "tunrelEjectLabel" have no MPRIS call and are left out.
const Entry kRunningMenu[] = {
    {"tunrelQuitLabel", TunrelDockling::Quit},
    {"tunrelActivateLabel", TunrelDockling::Activate},
    {nullptr, TunrelDockling::Quit},
    {"tunrelPlayLabel", TunrelDockling::Play},
    {"tunrelPreviousLabel", TunrelDockling::Previous},
    {"tunrelForwardLabel", TunrelDockling::Next},
    {"tunrelStopLabel", TunrelDockling::Stop},
};

} // namespace

TunrelDockling::TunrelDockling() : m_bus(QDBusConnection::sessionBus()) {}

// The bus is told to stop only if the subscription succeeded. The arguments must match those of
// the connect call in initWithBundle, or the subscription is not found.
TunrelDockling::~TunrelDockling()
{
    if (m_watching)
        m_bus.disconnect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
                         SLOT(nameOwnerChanged(QString, QString, QString)));
}

void TunrelDockling::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    Dockling::initWithBundle(std::move(bundle), std::move(window));
    // Something to click on in the Dock.
    showTilePicture(QStringLiteral("icon"), QStringLiteral("tiff"));
    // Without a bus m_players stays empty, so menu() offers the off menu, which can still start an
    // application.
    if (!m_bus.isConnected()) {
        qWarning().noquote() << "TunrelDockling: no session bus, no player can be reached";
        return;
    }
    // Told by the bus, never polled.
    m_watching = m_bus.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
                               SLOT(nameOwnerChanged(QString, QString, QString)));
    // A player already running counts from the start.
    if (QDBusConnectionInterface* bus = m_bus.interface()) {
        // Listed after subscribing, so a player that starts in between is not missed. It may then
        // show up both here and in a signal; the contains test here and removeAll in
        // nameOwnerChanged keep it from being listed twice. A failed reply yields an empty list.
        const QStringList names = bus->registeredServiceNames().value();
        for (const QString& name : names)
            if (name.startsWith(kPlayerPrefix) && !m_players.contains(name))
                m_players.append(name);
    }
}

// Called when a name gains, changes or loses its owner; an empty newOwner means the name is gone.
// Removing before appending puts a name with a new owner last: with [a, b], a new owner for a
// gives [b, a], and b is driven from then on.
void TunrelDockling::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    if (!name.startsWith(kPlayerPrefix))
        return;
    const bool wasRunning = isPlayerRunning();
    m_players.removeAll(name);
    if (!newOwner.isEmpty())
        m_players.append(name);
    // The menu's shape depends only on whether there is a player at all. Going from one player to
    // two changes nothing in it, from one to none does.
    if (wasRunning != isPlayerRunning())
        setMenuChanged(true);
}

// The key itself serves as the title while there is no bundle to ask.
QString TunrelDockling::title(const QString& key) const
{
    const std::shared_ptr<Bundle> own = bundle();
    return own ? own->localizedString(key, {}, kStrings) : key;
}

std::shared_ptr<QMenu> TunrelDockling::buildRunningMenu()
{
    auto built = std::make_shared<QMenu>(QStringLiteral("TunrelDockling"));
    for (const Entry& entry : kRunningMenu) {
        if (!entry.key) {
            built->addSeparator();
            continue;
        }
        QAction* item = built->addAction(title(QLatin1String(entry.key)));
        // The command travels as a number in the item's data, so one handler serves all the items;
        // runAction reads it back.
        item->setData(int(entry.command));
        setTarget(item, this, &TunrelDockling::runAction);
    }
    return built;
}

std::shared_ptr<QMenu> TunrelDockling::buildOffMenu()
{
    auto built = std::make_shared<QMenu>(QStringLiteral("TunrelDockling"));
    QAction* item = built->addAction(title(QStringLiteral("tunrelOpenLabel")));
    setTarget(item, this, &TunrelDockling::runOffAction);
    return built;
}

// Built anew on each call, so it follows the player list as it stands at that moment.
std::shared_ptr<QMenu> TunrelDockling::menu()
{
    setMenu(isPlayerRunning() ? buildRunningMenu() : buildOffMenu());
    return Dockling::menu();
}

// MPRIS puts Quit and Raise on its root interface and the playback calls on the Player one. Both
// live at the same object path, so only the interface varies with the command.
QString TunrelDockling::interfaceFor(Command command)
{
    return command == Quit || command == Activate ? QStringLiteral("org.mpris.MediaPlayer2")
                                                  : QStringLiteral("org.mpris.MediaPlayer2.Player");
}

// Play maps to PlayPause, so the one item both starts and pauses. The empty string after the
// switch is for a number outside the enum, which runAction has already turned away.
QString TunrelDockling::methodFor(Command command)
{
    switch (command) {
    case Quit:
        return QStringLiteral("Quit");
    case Activate:
        return QStringLiteral("Raise");
    case Play:
        return QStringLiteral("PlayPause");
    case Previous:
        return QStringLiteral("Previous");
    case Next:
        return QStringLiteral("Next");
    case Stop:
        return QStringLiteral("Stop");
    }
    return {};
}

// The player may have left the bus while the menu was open, so its presence is tested again before
// anything is sent.
void TunrelDockling::runAction(QAction* sender)
{
    if (!sender || sender->isSeparator() || !isPlayerRunning())
        return;
    bool ok = false;
    const int number = sender->data().toInt(&ok);
    // Relies on Quit being the first enumerator and Stop the last, which gives 0 to 5. A command
    // added after Stop would be ignored until this bound moves.
    if (!ok || number < Quit || number > Stop)
        return;
    const auto command = Command(number);
    QDBusMessage call = QDBusMessage::createMethodCall(player(), kPlayerPath, interfaceFor(command), methodFor(command));
    // Sent without waiting for an answer; a player that started over is not started by the bus.
    call.setAutoStartService(false);
    // False means the message could not be queued. An error the player itself answers with does
    // not come back here.
    if (!m_bus.send(call))
        reportSendFailure(m_bus.lastError().message());
}

void TunrelDockling::reportSendFailure(const QString& why)
{
    qWarning().noquote() << "TunrelDockling: the command could not be sent:" << why;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("An error ocurred while sending the AE."),
                                  QStringLiteral("An error ocurred while sending the AE."), QMessageBox::Ok);
    alert->setObjectName(QStringLiteral("TunrelSendError"));
    alert->setInformativeText(
        QStringLiteral("The music player could not be told what to do. If this keeps happening, please report it "
                       "to support@desksuite.example.org."));
    // The box is on the heap and not modal, so this method returns at once and the menu stays
    // usable; closing the box deletes it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setModal(false);
    alert->show();
}

// Finding no entry and failing to start one are reported apart, each in the log and in a window. A
// started player counts as running only once nameOwnerChanged sees its MPRIS name.
void TunrelDockling::runOffAction(QAction*)
{
    const QString entry = DefaultAudioPlayer::desktopEntry();
    if (entry.isEmpty()) {
        qWarning().noquote() << "TunrelDockling: no audio player is installed or named";
        showPlayerProblem(QStringLiteral("No music player is set up."),
                          QStringLiteral("No installed application says it plays audio files, and the desktop names "
                                         "no default one. Install a music player (one that offers the media player "
                                         "interface MPRIS, such as mpv with its MPRIS plug-in) or choose one for "
                                         "audio files in the desktop's settings."));
        return;
    }
    if (!Workspace::shared().launchApplication(entry)) {
        qWarning().noquote() << "TunrelDockling: could not start" << entry;
        showPlayerProblem(QStringLiteral("The music player could not be started."),
                          QStringLiteral("\u201C%1\u201D did not start.").arg(entry));
    }
}

void TunrelDockling::showPlayerProblem(const QString& text, const QString& informative)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Open Music Player"), text, QMessageBox::Ok);
    alert->setObjectName(QStringLiteral("TunrelNoPlayer"));
    alert->setInformativeText(informative);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setModal(false);
    alert->show();
}
