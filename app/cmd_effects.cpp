#include <cstdio>

#include "app/commands.h"
#include "effects/registry.h"

// qifeng effects: one line per style, number, tab, name; styles whose family is not built
// yet are marked.
int CmdEffects(const Args& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "qifeng effects: takes no arguments\n");
    return 2;
  }
  for (int i = 0; i < kEffectCount; ++i)
    std::printf("%d\t%s%s\n", i + 1, Effects[i].Name, Effects[i].Proc ? "" : "\t(not built)");
  return 0;
}
