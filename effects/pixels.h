// Effects of the pixel effects family: 119, 168, 169, 170, 171, 172.
//
// They work on pixel values rather than on a revealed outline, reading and writing the raw
// rows of Display and Image (storage order: bottom row first, each row left to right). Blue,
// green and red move toward Image by the blend step d += ((s - d) * A) asr 8, A in 0..256;
// the fourth byte changes only where a whole pixel is copied. The seeded effects draw from a
// generator of their own seeded with Image's handle, so every frame of one transition sees
// the same draws and the process generator is never touched.
#pragma once
#include "effects/effect.h"

namespace effects {

EffectFn Fade;  // 119
EffectFn Pixelate;  // 168
EffectFn Dissolve;  // 169
EffectFn RandomBarsHorizontal;  // 170
EffectFn RandomBarsVertical;  // 171
EffectFn ChannelMix;  // 172

}  // namespace effects
