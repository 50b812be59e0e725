// Effects of the sweeps and rotating shapes family: 144, 145, 150, 151, 152.
#pragma once
#include "effects/effect.h"
