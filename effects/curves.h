// Effects of the quarter, curved and elliptic reveals family: 54, 55, 56, 57, 58, 59, 69, 70, 80,
// 81, 82, 83, 84, 85.
//
// The quarter effects close the new picture in on the centre, as a frame or as four quarters.
// The curved and elliptic reveals copy the whole new picture through one rounded-rectangle
// clip region that grows (or, for 85, a hole that shrinks) with the progress.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn RevealInToCentre;  // 54
EffectFn QuartersRevealInToMiddle;  // 55
EffectFn QuartersExpandToMiddle;  // 56
EffectFn QuartersSlideInToMiddle;  // 57
EffectFn CurvedRevealFromLeft;  // 58
EffectFn CurvedRevealFromRight;  // 59
EffectFn CurvedRevealFromTop;  // 69
EffectFn CurvedRevealFromBottom;  // 70
EffectFn CurvedRevealFromTopLeft;  // 80
EffectFn CurvedRevealFromTopRight;  // 81
EffectFn CurvedRevealFromBottomLeft;  // 82
EffectFn CurvedRevealFromBottomRight;  // 83
EffectFn EllipticRevealOutFromCentre;  // 84
EffectFn EllipticRevealInToCentre;  // 85

}  // namespace effects
