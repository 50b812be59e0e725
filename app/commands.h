// The subcommands of the qifeng command-line tool. Each takes the arguments after its name
// and returns the process exit code; errors are one line on stderr.
#pragma once
#include <string>
#include <vector>

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);
};

int CmdEffects(const Args& args);

// The table main() dispatches on.
extern const Command kCommands[];
extern const int kCommandCount;
