// Effects of the straight, corner and centre wipes family: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
// 13, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
// 45, 46, 47, 48, 49, 50, 51, 52, 53.
//
// Each is one or two block copies of Image onto Display, plain or stretched, whose rectangles
// are linear in X and Y: a reveal copies in place, a slide moves the whole picture at its
// size, an expand stretches.
#pragma once
#include "effects/effect.h"

namespace effects {

// Horizontal, full height.
EffectFn ExpandFromRight;  // 1
EffectFn ExpandFromLeft;  // 2
EffectFn SlideInFromRight;  // 3
EffectFn SlideInFromLeft;  // 4
EffectFn RevealFromLeft;  // 5
EffectFn RevealFromRight;  // 6
EffectFn ExpandInFromRight;  // 7
EffectFn ExpandInFromLeft;  // 8
EffectFn ExpandInToMiddle;  // 9
EffectFn ExpandOutFromMiddle;  // 10
EffectFn RevealOutFromMiddle;  // 11
EffectFn RevealInFromSides;  // 12
EffectFn ExpandInFromSides;  // 13

// Vertical, full width.
EffectFn ExpandFromBottom;  // 18
EffectFn ExpandFromTop;  // 19
EffectFn SlideInFromBottom;  // 20
EffectFn SlideInFromTop;  // 21
EffectFn RevealFromTop;  // 22
EffectFn RevealFromBottom;  // 23
EffectFn ExpandInFromBottom;  // 24
EffectFn ExpandInFromTop;  // 25
EffectFn ExpandInToMiddleHoriz;  // 26
EffectFn ExpandOutFromMiddleHoriz;  // 27
EffectFn RevealFromMiddleHoriz;  // 28
EffectFn SlideInFromTopBottom;  // 29
EffectFn ExpandInFromTopBottom;  // 30

// Corners and centre.
EffectFn ExpandFromBottomRight;  // 35
EffectFn ExpandFromTopRight;  // 36
EffectFn ExpandFromTopLeft;  // 37
EffectFn ExpandFromBottomLeft;  // 38
EffectFn SlideInFromBottomRight;  // 39
EffectFn SlideInFromTopRight;  // 40
EffectFn SlideInFromTopLeft;  // 41
EffectFn SlideInFromBottomLeft;  // 42
EffectFn RevealFromTopLeft;  // 43
EffectFn RevealFromBottomLeft;  // 44
EffectFn RevealFromBottomRight;  // 45
EffectFn RevealFromTopRight;  // 46
EffectFn AppearAndContractToTopLeft;  // 47
EffectFn AppearAndContractToBottomLeft;  // 48
EffectFn AppearAndContractToBottomRight;  // 49
EffectFn AppearAndContractToTopRight;  // 50
EffectFn AppearAndContractToMiddle;  // 51
EffectFn ExpandOutFromCentre;  // 52
EffectFn RevealOutFromCentre;  // 53

}  // namespace effects
