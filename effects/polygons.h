// Effects of the polygon and shape reveals family: 110, 111, 112, 113, 114, 115, 116, 117, 118,
// 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167.
//
// Each frame copies the new picture through a region of one or a few polygons whose corners
// move linearly with the progress, or through a grid of small shapes that grow from the centres
// of their cells. Corners may lie outside the picture; the region is clipped by it.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn RevealDiagonalFromTopLeft;  // 110
EffectFn RevealDiagonalFromTopRight;  // 111
EffectFn RevealDiagonalFromBottomLeft;  // 112
EffectFn RevealDiagonalFromBottomRight;  // 113
EffectFn DiagonalSweepAnticlockwise;  // 114
EffectFn DiagonalSweepClockwise;  // 115
EffectFn StarburstClockwiseFromCenter;  // 116
EffectFn StarburstAnticlockwiseFromCenter;  // 117
EffectFn TriangularShred;  // 118
EffectFn CircularShred;  // 153
EffectFn RevealVFromLeft;  // 154
EffectFn RevealVFromRight;  // 155
EffectFn RevealVFromTop;  // 156
EffectFn RevealVFromBottom;  // 157
EffectFn BowTieHorizontal;  // 158
EffectFn BowTieVertical;  // 159
EffectFn DiagonalCrossIn;  // 160
EffectFn DiagonalCrossOut;  // 161
EffectFn ZigzagHorizontal;  // 162
EffectFn ZigzagVertical;  // 163
EffectFn DiamondShred;  // 164
EffectFn RevealDiamondOutFromCentre;  // 165
EffectFn RevealDiamondInToCentre;  // 166
EffectFn DiagonalBoxOut;  // 167

}  // namespace effects
