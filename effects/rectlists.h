// Effects of the rectangle-list effects family: 124, 125, 126, 127, 128, 137, 138, 139, 140,
// 141, 142, 143, 146, 147, 148, 149.
//
// Each frame copies the new picture through the union of a list of axis-parallel rectangles,
// collected in a TComplexRegion and made into one region with one call. The Collect routines
// fill a builder so that the lists can be read back; the effects call them and reveal.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn SpeckleAppearFromRight;  // 124
EffectFn SpeckleAppearFromLeft;  // 125
EffectFn SpeckleAppearFromBottom;  // 126
EffectFn SpeckleAppearFromTop;  // 127
EffectFn RandomSquaresAppear;  // 128
EffectFn BlindVertically;  // 137
EffectFn BlindHorizontally;  // 138
EffectFn UnevenBlindFromLeft;  // 139
EffectFn UnevenBlindFromRight;  // 140
EffectFn UnevenBlindFromTop;  // 141
EffectFn UnevenBlindFromBottom;  // 142
EffectFn RectangularShred;  // 143
EffectFn RectanglesFromLeftToRight;  // 146
EffectFn RectanglesFromRightToLeft;  // 147
EffectFn RectanglesFromTopToBottom;  // 148
EffectFn RectanglesFromBottomToTop;  // 149

}  // namespace effects
