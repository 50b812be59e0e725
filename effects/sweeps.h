// Effects of the sweeps and rotating shapes family: 144, 145, 150, 151, 152.
//
// Each uncovers the new picture inside a polygon computed with trigonometry: a pie sector that
// grows like a clock hand, or a shape that turns as it grows. Angles are radians in picture
// coordinates (0 points right, a growing angle turns clockwise on screen).
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn SweepClockwise;  // 144
EffectFn SweepAnticlockwise;  // 145
EffectFn RotationalRectangleInCenter;  // 150
EffectFn RotationalStarInCenter;  // 151
EffectFn SpiralRectangle;  // 152

}  // namespace effects
