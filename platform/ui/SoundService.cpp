/*
 * Holds the program's one sound service and the desktop's way of playing. Theme names go to a
 * separate player process, while beeps, files and document sounds go to AudioService. shared()
 * creates the desktop service when none is installed, and install() deletes the one it replaces.
 * Each play method first checks for its player or output and returns without a sound when there is
 * none.
 */
#include "SoundService.h"

#include "AudioService.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {

std::unique_ptr<SoundService>& installed()
{
    static std::unique_ptr<SoundService> service;
    return service;
}

} // namespace

SoundService::~SoundService() = default;

SoundService& SoundService::shared()
{
    std::unique_ptr<SoundService>& service = installed();
    if (!service)
        service = std::make_unique<DesktopSoundService>();
    return *service;
}

void SoundService::install(std::unique_ptr<SoundService> service)
{
    installed() = std::move(service);
}

QString SoundService::themeNameFor(const QString& systemName)
{
    // The old system sounds by what they announce, in the freedesktop naming.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
        {QStringLiteral("Blow"), QStringLiteral("message")},
        {QStringLiteral("Bottle"), QStringLiteral("message")},
        {QStringLiteral("Frog"), QStringLiteral("message")},
        {QStringLiteral("Funk"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Glass"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Hero"), QStringLiteral("complete")},
        {QStringLiteral("Morse"), QStringLiteral("message")},
        {QStringLiteral("Ping"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Pop"), QStringLiteral("button-pressed")},
        {QStringLiteral("Purr"), QStringLiteral("message")},
        {QStringLiteral("Sosumi"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Submarine"), QStringLiteral("complete")},
        {QStringLiteral("Tink"), QStringLiteral("button-pressed")},
    };
    // The name is its own fallback: "Basso" gives "dialog-error", while "bell" is not in the table
    // and comes back as "bell".
    return table.value(systemName, systemName);
}

// findExecutable() gives an empty string when the player is not found, and playNamed() takes that
// as nothing to start.
DesktopSoundService::DesktopSoundService()
    : DesktopSoundService(QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play")),
                          [](const QString& program, const QStringList& arguments) {
                              // Started detached, the player is not waited for and can outlive
                              // this program.
                              return QProcess::startDetached(program, arguments);
                          },
                          &AudioService::shared())
{
}

// The output is a plain pointer that is not deleted here, so it has to outlive the service; null
// silences everything but theme sounds.
DesktopSoundService::DesktopSoundService(const QString& canberraPlayer, Starter starter, AudioService* output)
    : m_canberra(canberraPlayer), m_start(std::move(starter)), m_output(output)
{
}

void DesktopSoundService::playNamed(const QString& name)
{
    if (name.isEmpty() || m_canberra.isEmpty())
        return;
    m_start(m_canberra, {QStringLiteral("--id"), themeNameFor(name)});
}

void DesktopSoundService::beep()
{
    if (m_output)
        m_output->beep();
}

void DesktopSoundService::playFile(const QString& path)
{
    if (m_output && !path.isEmpty())
        m_output->playFile(path);
}

void DesktopSoundService::play(const ArchivedSound& sound)
{
    if (m_output && !sound.isNull())
        m_output->playData(sound.data());
}
