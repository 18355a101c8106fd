/*
 * Defines the logging category, with messages below info level off by default.
 */
#include "WimbleLog.h"

Q_LOGGING_CATEGORY(wimbleLog, "wimble", QtInfoMsg)
