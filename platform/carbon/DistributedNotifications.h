#pragma once

#include "CarbonTypes.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace carbon {

using NotificationCallback = void (*)(void* observer, const QString& name, const QString& object,
                                      const QVariantMap& userInfo);

// Notifications between processes: a post is a D-Bus signal on the session bus carrying the name,
// the object string and the user info (as an XML property list), and every process that observes
// the name receives it, the posting one too, from its event loop. Without a session bus,
// notifications reach this process only and one line is logged. Main thread only.
//
// An observation matches a name (empty: every name) and an object (empty: any object).
class DistributedNotifications : public QObject
{
    Q_OBJECT
public:
    static DistributedNotifications& center();

    bool isOnBus() const { return m_onBus; }

    void addObserver(void* observer, NotificationCallback callback, const QString& name, const QString& object,
                     int32_t suspensionBehaviour);
    void removeObserver(void* observer, const QString& name, const QString& object);
    void removeObserver(void* observer);
    int observationCount(void* observer) const;

    // false when the user info has no property-list form; nothing is posted then.
    bool post(const QString& name, const QString& object, const QVariantMap& userInfo, bool deliverImmediately);

private slots:
    void received(const QString& name, const QString& object, const QByteArray& userInfo);

private:
    DistributedNotifications();
    void deliver(const QString& name, const QString& object, const QVariantMap& userInfo);

    struct Observation
    {
        uint64_t id;
        void* observer;
        NotificationCallback callback;
        QString name;
        QString object;
    };
    std::vector<Observation> m_observations;
    uint64_t m_nextId = 1;
    bool m_onBus = false;
};

} // namespace carbon
