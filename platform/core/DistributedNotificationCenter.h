#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

// A notice between processes: its name, the object it is about as a string, and extra values.
struct DistributedNotification
{
    QString name;
    QString object;
    QVariantMap userInfo;
};

// Notifications between processes: a post is a D-Bus signal on the session bus carrying the name,
// the object string and the user info (as an XML property list), and every process that observes
// the name receives it, the posting one too, from its event loop. Without a session bus,
// notifications reach this process only and one line is logged. Main thread only.
//
// An observation matches a name (empty: every name) and an object (empty: any object). Observers
// are tokens (any address the caller owns), compared and never dereferenced.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const DistributedNotification&)>;

    static DistributedNotificationCenter& defaultCenter();

    bool isOnBus() const { return m_onBus; }

    void addObserver(const void* observer, const QString& name, const QString& object, Handler handler);
    // The observer's observations of exactly that name and object.
    void removeObserver(const void* observer, const QString& name, const QString& object);
    // Every observation of the observer.
    void removeObserver(const void* observer);
    int observationCount(const void* observer) const;

    // false when the user info has no property-list form; nothing is posted then.
    bool postNotification(const QString& name, const QString& object = {}, const QVariantMap& userInfo = {});

private slots:
    void received(const QString& name, const QString& object, const QByteArray& userInfo);

private:
    DistributedNotificationCenter();
    void deliver(const DistributedNotification& notification);

    struct Observation
    {
        uint64_t id;
        const void* observer;
        Handler handler;
        QString name;
        QString object;
    };
    std::vector<Observation> m_observations;
    uint64_t m_nextId = 1;
    bool m_onBus = false;
};
