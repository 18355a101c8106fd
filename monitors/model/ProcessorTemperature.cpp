/*
 * Finds the highest processor temperature in two sysfs trees, thermal zones and hwmon devices.
 * Each tree is filtered by the name its sensor reports, and every accepted value competes in one
 * running maximum, kept in millidegrees until the end. Missing folders and unreadable sensors add
 * nothing, so one bad sensor does not spoil the result.
 */
#include "ProcessorTemperature.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace ProcessorTemperature {

namespace {

// Sysfs attributes are a line or two; anything longer is not one of them.
constexpr qint64 kMaxAttributeBytes = 64;

// A file that cannot be opened reads as empty text, which then fails the number conversion and
// counts as no value.
QByteArray readAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxAttributeBytes).trimmed();
}

// Millidegrees as the kernel writes them; nothing for text that is not a whole number.
std::optional<qint64> readMillidegrees(const QString& path)
{
    bool ok = false;
    const qint64 value = readAttribute(path).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// An absent value leaves the maximum alone, and the first present one is taken whatever its size,
// so readings below zero work too.
void consider(std::optional<qint64>& best, std::optional<qint64> value)
{
    if (value && (!best || *value > *best))
        best = value;
}

} // namespace

bool isProcessorThermalZone(const QString& type)
{
    // Lower case first, so "CPU-therm" and "cpu-thermal" both match.
    const QString t = type.toLower();
    return t.contains(QLatin1String("cpu")) || t.startsWith(QLatin1String("x86_pkg"))
        || t.contains(QLatin1String("soc")) || t.startsWith(QLatin1String("core"));
}

bool isProcessorHwmon(const QString& name)
{
    static const QStringList kDrivers = {QStringLiteral("coretemp"), QStringLiteral("k10temp"),
                                         QStringLiteral("k8temp"),   QStringLiteral("zenpower"),
                                         QStringLiteral("via_cputemp")};
    const QString n = name.toLower();
    // Driver names must match the list exactly; any other name counts only if it contains "cpu".
    return kDrivers.contains(n) || n.contains(QLatin1String("cpu"));
}

std::optional<int> hottest(const QString& root)
{
    std::optional<qint64> best;
    const QDir thermal(root + QStringLiteral("/sys/class/thermal"));
    for (const QString& zone : thermal.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = thermal.filePath(zone);
        if (isProcessorThermalZone(QString::fromUtf8(readAttribute(dir + QStringLiteral("/type")))))
            consider(best, readMillidegrees(dir + QStringLiteral("/temp")));
    }
    const QDir hwmon(root + QStringLiteral("/sys/class/hwmon"));
    for (const QString& device : hwmon.entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(hwmon.filePath(device));
        if (!isProcessorHwmon(QString::fromUtf8(readAttribute(dir.filePath(QStringLiteral("name"))))))
            continue;
        // A device can have several inputs, such as one for each core, and all of them take part.
        for (const QString& input : dir.entryList({QStringLiteral("temp*_input")}, QDir::Files, QDir::Name))
            consider(best, readMillidegrees(dir.filePath(input)));
    }
    if (!best)
        return std::nullopt;
    // Rounded only once, after the comparison: 47500 becomes 47.5 and then 48, while 47499 becomes
    // 47.
    return static_cast<int>(std::llround(static_cast<double>(*best) / 1000.0));
}

} // namespace ProcessorTemperature
