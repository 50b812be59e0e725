#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/printsafe.h"

#ifndef QIFENG_VERSION
#define QIFENG_VERSION "unknown"
#endif

namespace app {

const Command kCommands[] = {
    {"effects", "list the transition effects, number and name", CmdEffects, EffectsHelp},
    {"frame", "one frame of a transition as a picture", CmdFrame, FrameHelp},
    {"transition", "every frame of a transition, as pictures or raw BGRA", CmdTransition,
     TransitionHelp},
    {"render", "film the slideshow of a folder or a show file into a video", CmdRender, RenderHelp},
    {"show", "write the show file of a folder, to edit and render", CmdShow, ShowHelp},
    {"gallery", "a web page with a picture of every effect at 25, 50 and 75 %", CmdGallery,
     GalleryHelp},
    {"encode", "raw BGRA frames into a video: AVI, MP4, WebM or GIF", CmdEncode, EncodeHelp},
    {"gui", "open the main window (runs qifeng-gui)", CmdGui, GuiHelp},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

}  // namespace app

using namespace app;

namespace {

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: qifeng COMMAND [options]\n"
               "       qifeng help [COMMAND]   qifeng COMMAND --help   qifeng --version\n\n"
               "commands:\n");
  for (int i = 0; i < kCommandCount; ++i)
    std::fprintf(f, "  %-12s %s\n", kCommands[i].name, kCommands[i].summary);
}

const Command* Find(const char* name) {
  for (int i = 0; i < kCommandCount; ++i)
    if (!std::strcmp(name, kCommands[i].name)) return &kCommands[i];
  return nullptr;
}

int Unknown(const char* name) {
  std::fprintf(stderr, "qifeng: unknown command '%s' (see qifeng --help)\n",
               printsafe::Name(name).c_str());
  return 2;
}

int Help(const Command& c) {
  std::fputs(c.help().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const char* cmd = argv[1];
  if (!std::strcmp(cmd, "-h") || !std::strcmp(cmd, "--help") ||
      (!std::strcmp(cmd, "help") && argc == 2)) {
    Usage(stdout);
    return 0;
  }
  if (!std::strcmp(cmd, "--version")) {
    std::printf("qifeng %s\n", QIFENG_VERSION);
    return 0;
  }
  if (!std::strcmp(cmd, "help")) {
    if (argc > 3) {
      std::fprintf(stderr, "qifeng help: takes one command at most (see qifeng --help)\n");
      return 2;
    }
    const Command* c = Find(argv[2]);
    return c ? Help(*c) : Unknown(argv[2]);
  }
  const Command* c = Find(cmd);
  if (!c) return Unknown(cmd);
  try {
    return c->run(Args(argv + 2, argv + argc));
  } catch (const cli::HelpRequested&) {
    return Help(*c);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qifeng %s: %s (see qifeng %s --help)\n", cmd,
                 printsafe::Line(e.what()).c_str(), cmd);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng %s: %s\n", cmd, printsafe::Line(e.what()).c_str());
    return 1;
  }
}
