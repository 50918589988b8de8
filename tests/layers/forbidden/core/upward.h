// A fixture of the include-graph check: core/ including a handler of
// entities/ is an arrow upwards, which the check must refuse.
#pragma once

#include "core/limits.h"
#include "entities/handlers.h"
