#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// A notice posted inside the process: its name, the object it is about (the sender) and extra values.
struct Notification
{
    QString name;
    QObject* object = nullptr; // compared, never dereferenced by the centre
    QVariantMap userInfo;
};

// The process's local notification centre. Posting is synchronous: every matching observer runs
// before postNotification returns, in the order the observers were added.
// An observer added or removed while a notice is delivered takes effect for the next notice;
// one removed during delivery is not called again. Main thread only.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name matches every notice; a null object matches every object.
    // The registration ends when the observer is destroyed or removed.
    void addObserver(QObject* observer, const QString& name, const QObject* object, Handler handler);
    // Every registration of the observer.
    void removeObserver(QObject* observer);
    // Its registrations for that name (empty: any) and object (null: any).
    void removeObserver(QObject* observer, const QString& name, const QObject* object);

    void postNotification(const Notification& notification);
    void postNotification(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};
