/*
 * Lists TunrelDockling under its class name with its factory function.
 */
#include "DocklingGlue.h"
#include "TunrelDockling.h"

SUITE_DOCKLING_CLASSES({"TunrelDockling", nullptr, []() -> QObject* { return new TunrelDockling; }})
