// Effects of the bar and criss-cross reveals family: 60, 61, 62, 63, 64, 71, 72, 73, 74, 75, 86,
// 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99.
//
// Each frame copies the new picture through a comb of bars: horizontal bars on rows, vertical
// bars on columns, each BarSize pixels thick. A length up to the picture's extent grows the
// even bars; a length past it completes the even bars and grows the odd ones by the excess.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn BarsInFromRight;  // 60
EffectFn BarsInFromLeft;  // 61
EffectFn BarsLeftThenRight;  // 62
EffectFn BarsRightThenLeft;  // 63
EffectFn BarsFromBothSides;  // 64
EffectFn BarsFromBottom;  // 71
EffectFn BarsFromTop;  // 72
EffectFn BarsTopThenBottom;  // 73
EffectFn BarsBottomThenTop;  // 74
EffectFn BarsFromTopAndBottom;  // 75
EffectFn CrissCrossRevealFromBottomRight;  // 86
EffectFn CrissCrossRevealFromTopRight;  // 87
EffectFn CrissCrossRevealFromBottomLeft;  // 88
EffectFn CrissCrossRevealFromTopLeft;  // 89
EffectFn CrissCrossRevealBounceFromTopLeft;  // 90
EffectFn CrissCrossRevealBounceFromBottomLeft;  // 91
EffectFn CrissCrossRevealBounceFromTopRight;  // 92
EffectFn CrissCrossRevealBounceFromBottomRight;  // 93
EffectFn CrissCrossRevealFromRightTopAndBottom;  // 94
EffectFn CrissCrossRevealFromLeftTopAndBottom;  // 95
EffectFn CrissCrossRevealFromLeftRightAndBottom;  // 96
EffectFn CrissCrossRevealFromLeftRightAndTop;  // 97
EffectFn CrissCrossRevealFromTopLeftRightAndBottom;  // 98
EffectFn CrissCrossRevealFromBottomLeftTopRight;  // 99

}  // namespace effects
