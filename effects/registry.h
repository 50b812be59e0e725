// The registry of the 172 effects: entry k - 1 is style k. Style 0 is "Custom", drawn by the
// player's OnCustomDraw event.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effect.h"

namespace effects {

struct TEffect {
  const char* Name;
  TEffectProc Proc;
};

using TShowStyle = uint8_t;
constexpr int kEffectCount = 172;
constexpr TShowStyle kMaxStyle = 172;

extern const TEffect Effects[kEffectCount];

// "Custom" for 0, the registry name for 1..172, empty above.
std::string_view StyleNameOf(int style);
// The style of a name: "Custom" is 0; otherwise the first registry entry whose name is equal
// ignoring letter case. -1 when no name matches.
int FindStyle(std::string_view name);
// A name as users type it (the command line, show files): FindStyle's match, else the listed
// name with its misspellings corrected ("Uneven", "squeeze", "appear", "disappear"), "centre"
// and "center" alike, "into" for "in to", spaces between words in any number; and "Build up
// from bottom" / "Build up from top" for 33 and 34, whose listed names are 18's and 25's.
int FindEffect(std::string_view name);
// Appends the 172 names in registry order; returns 172.
int GetStyleNames(std::vector<std::string>& list);

}  // namespace effects
