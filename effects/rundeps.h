// What a frame depends on besides Display, Image and the progress.
#pragma once

namespace effects {

// Styles whose pattern comes from the running process generator: each frame draws from it,
// so every frame must be built, in order, for the later draws to be the same.
constexpr bool DrawsFromProcessGenerator(int style) {
  return (style >= 65 && style <= 68) || (style >= 76 && style <= 79) ||
         (style >= 100 && style <= 109) || (style >= 124 && style <= 127);
}

}  // namespace effects
