#pragma once

// The walk over part of a text, for marking what a window shows of a large one: declared by
// reach (WalkValuesIn, WalkReach in colour/reach.h) and, for today's search, in
// colour/color_reach.h.

#include "colour/reach.h"
