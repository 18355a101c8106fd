#pragma once

#include <QString>

#include <cstdint>

// The version of the platform the suite runs on, in the old form with one decimal digit in each
// four bits (0x1021 for 10.2.1). Plug-ins compare it with the version they declare themselves fit
// for. It is the suite's own number unless the global domain's "SuiteSystemVersion" (an integer
// above 0) names another, which lets a test or a user try a plug-in against another version.
namespace SystemVersion {

constexpr int32_t kSuiteVersion = 0x1021;
inline const QString kSettingKey = QStringLiteral("SuiteSystemVersion");

int32_t current();

} // namespace SystemVersion
