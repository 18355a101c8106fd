#pragma once

#include <QLoggingCategory>

// The launcher's developer diagnostics; quiet unless "wimble.debug=true" is set in QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(wimbleLog)
