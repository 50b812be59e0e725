// Effects of the quarter, curved and elliptic reveals family: 54, 55, 56, 57, 58, 59, 69, 70, 80, 81, 82, 83, 84, 85.
#pragma once
#include "effects/effect.h"
