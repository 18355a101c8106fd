#pragma once

#include "DistributedNotifications.h"

// A dockling object's observations on the distributed notification center. Its destructor removes
// nothing: owners call RemoveAllHandlers in their Dispose. Every operation returns kNoErr.
class CDocklingNotifiers
{
public:
    CDocklingNotifiers();
    virtual ~CDocklingNotifiers();

    // inObject empty: any object. The docklings pass behaviour 4, deliver immediately.
    virtual carbon::Status RegisterHandler(const QString& inName, carbon::NotificationCallback inCallback, void* inObserver,
                                           const QString& inObject, int32_t inBehaviour);
    virtual carbon::Status RemoveHandler(const QString& inName, void* inObserver, const QString& inObject);
    virtual carbon::Status RemoveAllHandlers(void* inObserver);
    virtual carbon::Status PostNotification(const QString& inName, bool inDeliverImmediately, const QString& inObject,
                                            const QVariantMap& inUserInfo);

private:
    carbon::DistributedNotifications* mNotificationCenter;
};
