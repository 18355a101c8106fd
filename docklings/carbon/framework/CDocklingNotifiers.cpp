/*
 * Forwards each operation to the process's shared distributed notification center and keeps no
 * list of its own. The observer pointer identifies a registration, so removal has to pass the same
 * pointer that was registered.
 */
#include "CDocklingNotifiers.h"

// The center is borrowed: its address is kept, and the destructor does not release it.
CDocklingNotifiers::CDocklingNotifiers() : mNotificationCenter(&carbon::DistributedNotifications::center()) {}

CDocklingNotifiers::~CDocklingNotifiers() = default;

carbon::Status CDocklingNotifiers::RegisterHandler(const QString& inName, carbon::NotificationCallback inCallback,
                                                   void* inObserver, const QString& inObject, int32_t inBehaviour)
{
    mNotificationCenter->addObserver(inObserver, inCallback, inName, inObject, inBehaviour);
    return carbon::kNoErr;
}

carbon::Status CDocklingNotifiers::RemoveHandler(const QString& inName, void* inObserver, const QString& inObject)
{
    mNotificationCenter->removeObserver(inObserver, inName, inObject);
    return carbon::kNoErr;
}

carbon::Status CDocklingNotifiers::RemoveAllHandlers(void* inObserver)
{
    // Only the observer is given, so no name or object narrows the removal.
    mNotificationCenter->removeObserver(inObserver);
    return carbon::kNoErr;
}

carbon::Status CDocklingNotifiers::PostNotification(const QString& inName, bool inDeliverImmediately, const QString& inObject,
                                                    const QVariantMap& inUserInfo)
{
    mNotificationCenter->post(inName, inObject, inUserInfo, inDeliverImmediately);
    return carbon::kNoErr;
}
