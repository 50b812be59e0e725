// The subcommands of the qifeng command-line tool. Each takes the arguments after its name
// and returns the process exit code; errors are one line on stderr.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);
};

int CmdEffects(const Args& args);
int CmdFrame(const Args& args);
int CmdTransition(const Args& args);
int CmdRender(const Args& args);
int CmdGallery(const Args& args);
int CmdEncode(const Args& args);
int CmdGui(const Args& args);

// Shared by `frame` and `transition` (app/cmd_frame.cpp).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct TransitionArgs {
  int style = -1, progress = -1, step = 5;
  std::string from, to, out;
  uint32_t color = 0;
  std::optional<uint32_t> handle, randSeed;
};
// Throws UsageError for bad or missing options (frame: --progress/--handle/--randseed;
// transition: --step).
TransitionArgs ParseTransitionArgs(const Args& args, bool frame);
namespace player { struct OfflineTransition; }
player::OfflineTransition LoadTransition(const TransitionArgs& a);  // throws on bad pictures
namespace gdi { class Bitmap; }
bool WritePng(const gdi::Bitmap& b, const std::string& path);
// WritePng into path through a temporary (app/tempoutput.h): the whole picture or nothing.
// Throws std::runtime_error with one line.
void WritePngFile(const gdi::Bitmap& b, const std::string& path, const std::vector<std::string>& inputs = {});
// Removes what a failed command left at path, when it is a regular file (never a device).
void RemovePartialOutput(const std::string& path);

// The table main() dispatches on.
extern const Command kCommands[];
extern const int kCommandCount;
