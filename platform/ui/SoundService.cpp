#include "SoundService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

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
    return table.value(systemName, systemName);
}

DesktopSoundService::DesktopSoundService()
    : DesktopSoundService(QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play")),
                          QStandardPaths::findExecutable(QStringLiteral("paplay")),
                          [](const QString& program, const QStringList& arguments) {
                              return QProcess::startDetached(program, arguments);
                          })
{
}

DesktopSoundService::DesktopSoundService(const QString& canberraPlayer, const QString& pulsePlayer, Starter starter)
    : m_canberra(canberraPlayer), m_paplay(pulsePlayer), m_start(std::move(starter))
{
}

DesktopSoundService::~DesktopSoundService()
{
    // Players started moments ago may still read their file; what they had is in the page cache.
    for (const QString& path : std::as_const(m_temporaryFiles))
        QFile::remove(path);
}

void DesktopSoundService::playNamed(const QString& name)
{
    if (name.isEmpty() || m_canberra.isEmpty())
        return;
    m_start(m_canberra, {QStringLiteral("--id"), themeNameFor(name)});
}

void DesktopSoundService::beep()
{
    playNamed(QStringLiteral("bell"));
}

void DesktopSoundService::playFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!m_canberra.isEmpty())
        m_start(m_canberra, {QStringLiteral("--file"), path});
    else if (!m_paplay.isEmpty())
        m_start(m_paplay, {path});
}

void DesktopSoundService::play(const ArchivedSound& sound)
{
    if (sound.isNull() || sound.data().isEmpty() || (m_canberra.isEmpty() && m_paplay.isEmpty()))
        return;
    const QString suffix = QFileInfo(sound.name()).suffix();
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/sound-XXXXXX") +
                        (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    file.setAutoRemove(false);
    if (!file.open() || file.write(sound.data()) != sound.data().size()) {
        file.remove();
        return;
    }
    file.close();
    m_temporaryFiles << file.fileName();
    playFile(file.fileName());
}
