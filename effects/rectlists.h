// Effects of the rectangle-list effects family: 124, 125, 126, 127, 128, 137, 138, 139, 140, 141, 142, 143, 146, 147, 148, 149.
#pragma once
#include "effects/effect.h"
