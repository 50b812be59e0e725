// Effects of the push, squeeze and pivot effects family: 120, 121, 122, 123, 129, 130, 131, 132, 133, 134, 135, 136.
#pragma once
#include "effects/effect.h"
