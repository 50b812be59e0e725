/*
 * Dispatches the command line: help and version requests are answered here, and other words are
 * looked up in kCommands and run with the remaining arguments. Exceptions from a command become
 * one line on standard error and an exit status, 2 for a wrong command line and 1 for a failure.
 * Names and messages that may carry user text pass through printsafe before they are printed.
 */
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/manual.h"
#include "app/printsafe.h"
#include "platform/picture/picture.h"

#ifndef QIFENG_VERSION
#define QIFENG_VERSION "unknown"
#endif
#ifndef QIFENG_RELEASE
// The release goes into the manual pages, while QIFENG_VERSION is what --version prints.
#define QIFENG_RELEASE "unknown"
#endif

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

// Output is buffered, so a write error such as a full disk may show up at the flush; that gives
// exit status 1.
int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Help(const Command& c) { return Print(cli::HelpText(c.help())); }

// What the build installs, made from the same tables as --help (not in the usage):
// qifeng help --man [gui], qifeng help --completion bash|zsh.
int Generated(int argc, char** argv) {
  // main has already handled a bare "help", so argv[2] exists here.
  const std::string what = argv[2];
  if (what == "--man" && argc == 3) return Print(ManPage(QIFENG_RELEASE));
  if (what == "--man" && argc == 4 && !std::strcmp(argv[3], "gui"))
    return Print(GuiManPage(QIFENG_RELEASE));
  if (what == "--completion" && argc == 4) {
    // Completion returns an empty string for a shell it does not know, which leads to the message
    // below.
    const std::string script = Completion(argv[3]);
    if (!script.empty()) return Print(script);
    std::fprintf(stderr, "qifeng help: no completion for '%s' (bash or zsh)\n",
                 printsafe::Name(argv[3]).c_str());
    return 2;
  }
  std::fprintf(stderr, "qifeng help: %s\n",
               what == "--man" ? "--man takes gui or nothing" : "--completion takes bash or zsh");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Under a memory limit, before any thread starts: the allocator's arenas and the decodes'
  // budget fitted to it.
  picture::DecodeMemoryBudget();
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const char* cmd = argv[1];
  // Catching "help" without a word here lets the code below read argv[2] freely.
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
    // Tested before the argument count, because "help --man gui" has argc 4 and would be refused
    // as too many.
    if (!std::strcmp(argv[2], "--man") || !std::strcmp(argv[2], "--completion"))
      return Generated(argc, argv);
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
    // Skips the program and the command name: "qifeng show DIR" passes just DIR.
    return c->run(Args(argv + 2, argv + argc));
  } catch (const cli::HelpRequested&) {
    // Handlers are tried in order, so the particular ones stand before std::exception; help asked
    // for inside a command is a success, not an error.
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
