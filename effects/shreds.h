// Effects of the uneven shred reveals family: 65, 66, 67, 68, 76, 77, 78, 79, 100, 101, 102, 103,
// 104, 105, 106, 107, 108, 109.
//
// Each frame copies the new picture through thin strips, the shreds, each as long as the
// progress share plus or minus a random amount drawn from the process generator, so the edge
// of the revealed area is ragged and jitters from frame to frame.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn UnevenShredFromRight;  // 65
EffectFn UnevenShredFromLeft;  // 66
EffectFn UnevenShredOutFromMiddleHoriz;  // 67
EffectFn UnevenShredInToMiddleHoriz;  // 68
EffectFn UnevenShredFromBottom;  // 76
EffectFn UnevenShredFromTop;  // 77
EffectFn UnevenShredFromHorizon;  // 78
EffectFn UnevenShredInToHorizon;  // 79
EffectFn UnevenShredFromBottomAndRight;  // 100
EffectFn UnevenShredFromTopAndRight;  // 101
EffectFn UnevenShredFromBottomAndLeft;  // 102
EffectFn UnevenShredFromTopAndLeft;  // 103
EffectFn UnevenShredFromHorizAndRight;  // 104
EffectFn UnevenShredFromHorizAndLeft;  // 105
EffectFn UnevenShredFromBottomAndVertMiddle;  // 106
EffectFn UnevenShredFromTopAndVertMiddle;  // 107
EffectFn UnevenShredFromCentre;  // 108
EffectFn UnevenShredToCentre;  // 109

}  // namespace effects
