/*
 * Registers Beatclock by class name, with a function that creates a new instance.
 */
#include "Beatclock.h"
#include "DocklingGlue.h"

SUITE_DOCKLING_CLASSES({"Beatclock", nullptr, []() -> QObject* { return new Beatclock; }})
