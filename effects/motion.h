// Effects of the push, squeeze and pivot effects family: 120, 121, 122, 123, 129, 130, 131, 132,
// 133, 134, 135, 136.
//
// A push moves (or squeezes) the base frame out of the way and copies the entering edge of the
// new picture into the freed band. A pivot swings the new picture into place about a point
// just beyond one of the frame's corners, drawn with RotateBitmap.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn PivotFromTopLeft;  // 120
EffectFn PivotFromBottomLeft;  // 121
EffectFn PivotFromTopRight;  // 122
EffectFn PivotFromBottomRight;  // 123

EffectFn PushRight;  // 129
EffectFn PushLeft;  // 130
EffectFn PushAndSqueezeRight;  // 131
EffectFn PushAndSqueezeLeft;  // 132
EffectFn PushDown;  // 133
EffectFn PushUp;  // 134
EffectFn PushAndSqueezeDown;  // 135
EffectFn PushAndSqueezeUp;  // 136

}  // namespace effects
