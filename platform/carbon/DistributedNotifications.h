#pragma once

#include "CarbonTypes.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace carbon {

using NotificationCallback = void (*)(void* observer, const QString& name, const QString& object,
                                      const QVariantMap& userInfo);

// The docklings' callback form of the distributed notification centre (DistributedNotificationCenter
// in platform/core does the work). Main thread only.
class DistributedNotifications
{
public:
    static DistributedNotifications& center();

    bool isOnBus() const;

    // The suspension behaviour is not looked at: every notice is delivered when it arrives.
    void addObserver(void* observer, NotificationCallback callback, const QString& name, const QString& object,
                     int32_t suspensionBehaviour);
    void removeObserver(void* observer, const QString& name, const QString& object);
    void removeObserver(void* observer);
    int observationCount(void* observer) const;

    // false when the user info has no property-list form; nothing is posted then.
    bool post(const QString& name, const QString& object, const QVariantMap& userInfo, bool deliverImmediately);
};

} // namespace carbon
