// Effects of the unroll and build-up wipes family: 14, 15, 16, 17, 31, 32, 33, 34.
#pragma once
#include "effects/effect.h"
