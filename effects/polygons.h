// Effects of the polygon and shape reveals family: 110, 111, 112, 113, 114, 115, 116, 117, 118, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167.
#pragma once
#include "effects/effect.h"
