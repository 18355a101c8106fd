/*
 * Defines the bundle's class table, whose single entry creates a Diviz.
 */
#include "Diviz.h"
#include "DocklingGlue.h"

SUITE_DOCKLING_CLASSES({"Diviz", nullptr, []() -> QObject* { return new Diviz; }})
