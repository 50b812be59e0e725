#include <cstdio>
#include <cstring>
#include <exception>

#include "app/commands.h"

const Command kCommands[] = {
    {"effects", "list the transition effects, number and name", CmdEffects},
    {"frame", "one frame of a transition as PNG", CmdFrame},
    {"transition", "every frame of a transition, as PNGs or raw BGRA", CmdTransition},
    {"render", "film the slideshow of a folder into an AVI video", CmdRender},
    {"gallery", "a web page with a picture of every effect at 25, 50 and 75 %", CmdGallery},
    {"encode", "raw BGRA frames into a Microsoft Video 1 AVI file", CmdEncode},
    {"gui", "open the main window (runs qifeng-gui)", CmdGui},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

static void Usage(FILE* f) {
  std::fprintf(f, "usage: qifeng COMMAND [options]\n\ncommands:\n");
  for (int i = 0; i < kCommandCount; ++i)
    std::fprintf(f, "  %-12s %s\n", kCommands[i].name, kCommands[i].summary);
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (int i = 0; i < kCommandCount; ++i) {
    if (std::strcmp(argv[1], kCommands[i].name) != 0) continue;
    try {
      return kCommands[i].run(Args(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qifeng %s: %s\n", argv[1], e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "qifeng: unknown command '%s' (see qifeng --help)\n", argv[1]);
  return 2;
}
