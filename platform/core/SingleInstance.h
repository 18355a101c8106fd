#pragma once

#include <QObject>
#include <QStringList>

// One running copy of a program per user session: the first start owns a name on the session
// bus; a later start hands its files to that one and ends. Without a session bus every start
// runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.desksuite.Instance")
public:
    explicit SingleInstance(const QString& serviceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now owns the name (or there is no bus to share it on).
    bool claim();
    // Gives the files (made absolute) to the running copy; true when it took them.
    bool handOver(const QStringList& files);

public slots:
    // Another start's files: absolute paths only, at most a hundred.
    Q_SCRIPTABLE void Open(const QStringList& files);

signals:
    void filesHandedOver(const QStringList& files);

private:
    QString m_serviceName;
    bool m_registered = false;
};
