/*
 * Prints the table of effects, one line each, after checking that the command line is empty but
 * for a help request. Each name is looked up again to find which number it selects, and so which
 * effects share it.
 */
#include <cstdio>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "effects/registry.h"

namespace app {

namespace {
constexpr const char* kUsage = "usage: qifeng effects";
constexpr const char* kAbout =
    "One line per effect: its number, a tab, its name. Where two effects share a name, the\n"
    "name selects the lower number, and both lines say so in a third column.";
// A C++ array needs at least one entry. This heading matches no argument, so every option but help
// is refused.
const cli::Option<int> kOptions[] = {cli::Heading<int>(nullptr)};
}  // namespace

HelpPage EffectsHelp() { return {kUsage, kAbout, {}}; }

int CmdEffects(const Args& args) {
  int none = 0;
  cli::Parse(args, kOptions, none);
  for (int i = 1; i <= effects::kEffectCount; ++i) {
    const int byName = effects::FindStyle(effects::Effects[i - 1].Name);
    std::string mark;
    // The lookup returned another number, so this entry's name can't select it.
    if (byName != i) mark = "\t(the name selects " + std::to_string(byName) + ")";
    // Stops at the first later effect whose name leads back to this one, and is skipped when a
    // mark is already set.
    for (int k = i + 1; k <= effects::kEffectCount && mark.empty(); ++k)
      if (effects::FindStyle(effects::Effects[k - 1].Name) == i)
        mark = "\t(also the name of " + std::to_string(k) + ")";
    std::printf("%d\t%s%s\n", i, effects::Effects[i - 1].Name, mark.c_str());
  }
  // Output that can't be written at this flush, as on a full disk, makes the command fail.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace app
