#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

// Every call made to the recording drawing library, oldest first, as "Name(arg, arg, ...)".
__attribute__((visibility("default"))) std::vector<std::string>& recordedGraphicsCalls();
