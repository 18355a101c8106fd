/*
 * Carries named notices between processes over the session bus and hands them to matching handlers
 * in this one. postNotification() turns the user info into XML bytes and sends a signal;
 * received() turns the bytes back into a map and passes it to deliver(). Without a bus, or when
 * sending fails, the same bytes are queued to received() directly, so both routes end in the same
 * code. The list of observations has no lock.
 */
#include "DistributedNotificationCenter.h"

#include "PropertyList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QTextStream>

#include <algorithm>

namespace {
// Sender and receiver must agree on these three; a process with other values neither hears this
// one nor is heard by it.
const QString kPath = QStringLiteral("/org/desksuite/DistributedNotifications");
const QString kInterface = QStringLiteral("org.desksuite.DistributedNotifications");
const QString kSignal = QStringLiteral("Posted");
} // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter()
{
    // Never deleted, so no destructor runs for it during process exit.
    static DistributedNotificationCenter* center = new DistributedNotificationCenter;
    return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The empty service name accepts the signal from any sender. The slot's parameter types must
    // match the three arguments that postNotification() streams into the message.
    m_onBus = bus.isConnected()
              && bus.connect(QString(), kPath, kInterface, kSignal, this, SLOT(received(QString, QString, QByteArray)));
    if (!m_onBus)
        QTextStream(stderr) << "distributed notifications: no session bus, delivering in this process only\n";
}

void DistributedNotificationCenter::addObserver(const void* observer, const QString& name, const QString& object,
                                                Handler handler)
{
    if (!handler)
        return;
    // Ids are not reused, so deliver() cannot mistake a newer observation for a removed one.
    // Adding the same observation twice makes its handler run twice.
    m_observations.push_back(Observation{m_nextId++, observer, std::move(handler), name, object});
}

// An empty name or object is compared literally here: it removes observations added with an empty
// one, not those of every name.
void DistributedNotificationCenter::removeObserver(const void* observer, const QString& name, const QString& object)
{
    std::erase_if(m_observations, [&](const Observation& o) {
        return o.observer == observer && o.name == name && o.object == object;
    });
}

void DistributedNotificationCenter::removeObserver(const void* observer)
{
    std::erase_if(m_observations, [observer](const Observation& o) { return o.observer == observer; });
}

int DistributedNotificationCenter::observationCount(const void* observer) const
{
    return int(std::count_if(m_observations.begin(), m_observations.end(),
                             [observer](const Observation& o) { return o.observer == observer; }));
}

bool DistributedNotificationCenter::postNotification(const QString& name, const QString& object, const QVariantMap& userInfo)
{
    QByteArray info;
    if (!userInfo.isEmpty()) {
        const std::optional<QByteArray> xml = PropertyList::toXml(userInfo);
        if (!xml)
            return false;
        info = *xml;
    }
    if (m_onBus) {
        QDBusMessage message = QDBusMessage::createSignal(kPath, kInterface, kSignal);
        message << name << object << info;
        if (QDBusConnection::sessionBus().send(message))
            return true;
    }
    // As from the bus: later, from the event loop.
    QMetaObject::invokeMethod(this, "received", Qt::QueuedConnection, Q_ARG(QString, name), Q_ARG(QString, object),
                              Q_ARG(QByteArray, info));
    return true;
}

void DistributedNotificationCenter::received(const QString& name, const QString& object, const QByteArray& userInfo)
{
    QVariantMap info;
    if (!userInfo.isEmpty()) {
        const std::optional<QVariant> value = PropertyList::fromData(userInfo);
        // User info that does not parse to a dictionary is dropped, but the notification is still
        // delivered, with an empty map.
        if (value && value->typeId() == QMetaType::QVariantMap)
            info = value->toMap();
    }
    deliver(DistributedNotification{name, object, info});
}

void DistributedNotificationCenter::deliver(const DistributedNotification& notification)
{
    const QString& name = notification.name;
    const QString& object = notification.object;
    // An observer may remove observations, its own or others', while it is called.
    std::vector<uint64_t> matching;
    // Ids are collected first, so an observation added by a handler does not get the notification
    // being delivered.
    for (const Observation& o : m_observations)
        if ((o.name.isEmpty() || o.name == name) && (o.object.isEmpty() || o.object == object))
            matching.push_back(o.id);
    for (uint64_t id : matching) {
        auto it = std::find_if(m_observations.begin(), m_observations.end(), [id](const Observation& o) { return o.id == id; });
        if (it == m_observations.end())
            continue;
        // Copied because the handler may remove its own observation or add others, either of which
        // can destroy or move the stored one while it runs.
        const Handler handler = it->handler;
        handler(notification);
    }
}
