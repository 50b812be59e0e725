// Effects of the bar and criss-cross reveals family: 60, 61, 62, 63, 64, 71, 72, 73, 74, 75, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99.
#pragma once
#include "effects/effect.h"
