/*
 * Claims a session-bus name for the first process and passes later processes' files to it. claim()
 * takes the answer of the thread that startClaim() launched, or asks the bus itself when none was
 * launched; a false answer is the caller's cue for handOver(). That call arrives in the owner's
 * Open(), which filters the paths and emits filesHandedOver.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QtDebug>

namespace {

const QString kPath = QStringLiteral("/Instance");
const QString kInterface = QStringLiteral("org.desksuite.Instance");
constexpr int kMaxFiles = 100;
constexpr int kMaxPathLength = 4096;

} // namespace

SingleInstance::SingleInstance(const QString& serviceName, QObject* parent)
    : QObject(parent)
    , m_serviceName(serviceName)
{
}

SingleInstance::~SingleInstance()
{
    // The claiming thread uses this object, so it must end before the members go.
    if (m_claim.valid())
        m_claim.wait();
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kPath);
        bus.unregisterService(m_serviceName);
    }
}

void SingleInstance::startClaim()
{
    if (!m_claim.valid())
        m_claim = std::async(std::launch::async, [this] { return claimNow(); });
}

bool SingleInstance::claim()
{
    return m_claim.valid() ? m_claim.get() : claimNow();
}

bool SingleInstance::claimNow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object goes up before the name, so whoever finds the name owned also finds Open() behind
    // it.
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots))
        return true;
    if (!bus.registerService(m_serviceName)) {
        bus.unregisterObject(kPath);
        return false;
    }
    m_registered = true;
    return true;
}

bool SingleInstance::handOver(const QStringList& files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList absolute;
    // Relative paths mean something only against this process's working folder, so they are
    // resolved before sending.
    for (const QString& file : files)
        absolute.append(QFileInfo(file).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, kPath, kInterface, QStringLiteral("Open"));
    call << absolute;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning().noquote() << "The running copy did not take the files:" << reply.errorMessage();
        return false;
    }
    return true;
}

void SingleInstance::Open(const QStringList& files)
{
    // Another process's word: only absolute paths of sane length, and not without end.
    QStringList taken;
    for (const QString& file : files) {
        if (taken.size() >= kMaxFiles)
            break;
        if (file.size() <= kMaxPathLength && QFileInfo(file).isAbsolute())
            taken.append(file);
    }
    // Emitted even when the list is empty, so a start without files still reaches the listeners.
    emit filesHandedOver(taken);
}
