/*
 * Defines the bundle's class table, whose single entry creates a Knobber.
 */
#include "DocklingGlue.h"
#include "Knobber.h"

SUITE_DOCKLING_CLASSES({"Knobber", nullptr, []() -> QObject* { return new Knobber; }})
