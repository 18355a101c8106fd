#pragma once

#include <QObject>
#include <QStringList>
#include <future>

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

    // Asks the bus for the name on another thread, so that the program can build its first window
    // meanwhile; claim() then waits for the answer. Build nothing that reads or writes files before
    // the answer: a second start must end without touching them.
    void startClaim();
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
    bool claimNow();

    QString m_serviceName;
    bool m_registered = false;
    std::future<bool> m_claim;
};
