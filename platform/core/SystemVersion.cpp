/*
 * Synchronizes the global defaults at each call, so an override set meanwhile counts; values
 * outside 1 to INT32_MAX give kSuiteVersion.
 */
#include "SystemVersion.h"

#include "UserDefaults.h"

#include <limits>

namespace SystemVersion {

int32_t current()
{
    UserDefaults& global = UserDefaults::global();
    global.synchronize();
    const qint64 chosen = global.integerForKey(kSettingKey);
    if (chosen > 0 && chosen <= std::numeric_limits<int32_t>::max())
        return int32_t(chosen);
    return kSuiteVersion;
}

} // namespace SystemVersion
