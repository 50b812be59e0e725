#include <cstdio>

#include "app/commands.h"
#include "effects/registry.h"

// qifeng effects: one line per style, number, tab, name.
int CmdEffects(const Args& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "qifeng effects: takes no arguments\n");
    return 2;
  }
  for (int i = 0; i < effects::kEffectCount; ++i)
    std::printf("%d\t%s\n", i + 1, effects::Effects[i].Name);
  return 0;
}
