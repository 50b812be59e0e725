// Effects of the pixel effects family: 119, 168, 169, 170, 171, 172.
#pragma once
#include "effects/effect.h"
