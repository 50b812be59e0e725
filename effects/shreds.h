// Effects of the uneven shred reveals family: 65, 66, 67, 68, 76, 77, 78, 79, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109.
#pragma once
#include "effects/effect.h"
