#pragma once

#include <QString>

#include <optional>

// The hottest processor temperature that the kernel reports under <root>/sys: thermal zones whose
// type names a processor, and the temperature inputs of hwmon devices of processor drivers.
// Nothing when no such sensor exists or none gives a readable value.
namespace ProcessorTemperature {

// In whole degrees Celsius, rounded.
std::optional<int> hottest(const QString& root);

// Whether a thermal zone type or an hwmon device name belongs to a processor sensor.
bool isProcessorThermalZone(const QString& type);
bool isProcessorHwmon(const QString& name);

} // namespace ProcessorTemperature
