// Effects of the unroll and build-up wipes family: 14, 15, 16, 17, 31, 32, 33, 34.
//
// The unroll effects draw the new picture up to a roll that travels across the frame; the roll
// is a mirrored, shaded band of the columns (rows) just beyond it. The build-up effects stretch
// a narrow strip of the new picture over the part not yet covered.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn UnrollFromLeft;  // 14
EffectFn UnrollFromRight;  // 15
EffectFn BuildUpFromRight;  // 16
EffectFn BuildUpFromLeft;  // 17
EffectFn UnrollFromTop;  // 31
EffectFn UnrollFromBottom;  // 32
EffectFn BuildUpFromBottom;  // 33
EffectFn BuildUpFromTop;  // 34

}  // namespace effects
