/*
 * Passes calls from the docklings on to the shared DistributedNotificationCenter and holds no
 * state of its own. Registration wraps the plain function pointer in a lambda, and the observer
 * pointer serves both as the key for removal and as the first argument the callback gets back. An
 * observer therefore has to be removed with the same pointer it was added with.
 */
#include "DistributedNotifications.h"

#include "DistributedNotificationCenter.h"

namespace carbon {

DistributedNotifications& DistributedNotifications::center()
{
    static DistributedNotifications adapter;
    return adapter;
}

bool DistributedNotifications::isOnBus() const
{
    return DistributedNotificationCenter::defaultCenter().isOnBus();
}

void DistributedNotifications::addObserver(void* observer, NotificationCallback callback, const QString& name,
                                           const QString& object, int32_t)
{
    if (!callback)
        return;
    // The lambda keeps the raw observer pointer without owning it, so whoever registers must
    // remove the observer before freeing what it points to.
    DistributedNotificationCenter::defaultCenter().addObserver(
        observer, name, object, [observer, callback](const DistributedNotification& notification) {
            callback(observer, notification.name, notification.object, notification.userInfo);
        });
}

void DistributedNotifications::removeObserver(void* observer, const QString& name, const QString& object)
{
    DistributedNotificationCenter::defaultCenter().removeObserver(observer, name, object);
}

void DistributedNotifications::removeObserver(void* observer)
{
    DistributedNotificationCenter::defaultCenter().removeObserver(observer);
}

int DistributedNotifications::observationCount(void* observer) const
{
    return DistributedNotificationCenter::defaultCenter().observationCount(observer);
}

bool DistributedNotifications::post(const QString& name, const QString& object, const QVariantMap& userInfo, bool)
{
    return DistributedNotificationCenter::defaultCenter().postNotification(name, object, userInfo);
}

} // namespace carbon
