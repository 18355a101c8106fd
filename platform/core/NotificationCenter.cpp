/*
 * Keeps registrations in one list, in the order they were added, and delivers a notice by calling
 * the matching handlers before the post returns. Each observer with at least one registration also
 * has one connection to its destroyed signal, which takes its registrations out when it dies. Both
 * ways of removing therefore end by dropping that connection once the observer's last registration
 * is gone.
 */
#include "NotificationCenter.h"

#include <QList>
#include <QMetaObject>

struct NotificationCenter::Private
{
    struct Registration
    {
        quint64 id;
        QObject* observer;
        QString name;
        const QObject* object;
        NotificationCenter::Handler handler;
    };
    QList<Registration> registrations;
    QHash<QObject*, QMetaObject::Connection> destroyWatches;
    quint64 nextId = 1;

    // Runs after every removal. When the observer had no watch, take() gives an empty connection,
    // and disconnecting that does nothing, so removing an unknown observer has no effect.
    void forgetObserverIfUnused(QObject* observer)
    {
        for (const Registration& r : registrations) {
            if (r.observer == observer)
                return;
        }
        QObject::disconnect(destroyWatches.take(observer));
    }
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : d(std::make_unique<Private>()) {}

// The watches capture this, so an observer that outlives the centre would otherwise call into a
// destroyed object.
NotificationCenter::~NotificationCenter()
{
    for (const QMetaObject::Connection& c : std::as_const(d->destroyWatches))
        QObject::disconnect(c);
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, const QObject* object, Handler handler)
{
    if (!observer || !handler)
        return;
    // Ids are not reused, so an id collected by a running post cannot match a registration added
    // later.
    d->registrations.append({d->nextId++, observer, name, object, std::move(handler)});
    if (!d->destroyWatches.contains(observer)) {
        // A destroyed observer must never be called; QObject::destroyed fires before it is gone.
        d->destroyWatches.insert(observer, QObject::connect(observer, &QObject::destroyed, [this, observer] {
                                     removeObserver(observer);
                                 }));
    }
}

void NotificationCenter::removeObserver(QObject* observer)
{
    d->registrations.removeIf([observer](const Private::Registration& r) { return r.observer == observer; });
    d->forgetObserverIfUnused(observer);
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name, const QObject* object)
{
    d->registrations.removeIf([&](const Private::Registration& r) {
        return r.observer == observer && (name.isEmpty() || r.name == name) && (!object || r.object == object);
    });
    d->forgetObserverIfUnused(observer);
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Handlers may add or remove observers, so deliver from a snapshot of the ids and
    // look each one up again before calling it.
    QList<quint64> ids;
    for (const Private::Registration& r : std::as_const(d->registrations)) {
        if ((r.name.isEmpty() || r.name == notification.name) && (!r.object || r.object == notification.object))
            ids.append(r.id);
    }
    for (quint64 id : std::as_const(ids)) {
        Handler handler;
        for (const Private::Registration& r : std::as_const(d->registrations)) {
            if (r.id == id) {
                // A copy, since a handler that removes its own registration would otherwise
                // destroy the function while it runs.
                handler = r.handler;
                break;
            }
        }
        if (handler)
            handler(notification);
    }
}

void NotificationCenter::postNotification(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}
