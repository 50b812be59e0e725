// The subcommands of the qifeng command-line tool. Each takes the arguments after its name
// and returns the process exit code; errors are one line on stderr.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/picturefile.h"
#include "platform/picture/picture.h"

namespace app {
namespace cli {
// One option as the help, the manual page and the shell completion show it (app/cliargs.h).
struct OptionInfo {
  const char* names;
  const char* arg;
  const char* help;
};
}  // namespace cli

using Args = std::vector<std::string>;

// What a command tells about itself: --help prints it (cli::HelpText), and the manual page and
// the shell completion are made from it (app/manual.h).
struct HelpPage {
  std::string usage;  // "usage: qifeng render FOLDER ..."
  std::string about;  // lines of at most 100 characters; may be empty
  std::vector<cli::OptionInfo> options;
};

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);  // throws UsageError, cli::HelpRequested, or any other error
  HelpPage (*help)();
};

int CmdEffects(const Args& args);
int CmdFrame(const Args& args);
int CmdTransition(const Args& args);
int CmdRender(const Args& args);
int CmdGallery(const Args& args);
int CmdEncode(const Args& args);
int CmdGui(const Args& args);
int CmdShow(const Args& args);
HelpPage EffectsHelp();
HelpPage FrameHelp();
HelpPage TransitionHelp();
HelpPage RenderHelp();
HelpPage GalleryHelp();
HelpPage EncodeHelp();
HelpPage GuiHelp();
HelpPage ShowHelp();

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Shared by `frame` and `transition` (app/cmd_frame.cpp).
// An output name with one printf-style number: "t%d.png", "t%03d.png"; "%%" is a percent sign.
class NumberPattern {
 public:
  // The pattern in name, none when name holds no number conversion. Throws UsageError for a
  // name with more than one, or with another conversion beside it.
  static std::optional<NumberPattern> Parse(const std::string& name, const std::string& opt = "-o");
  std::string Name(int n) const;

 private:
  std::string head_, tail_;
  int width_ = 0;
  bool zeros_ = false;
};

struct TransitionArgs {
  int style = -1, progress = -1, step = 5;
  std::string from, to, out;
  uint32_t color = 0;
  std::optional<uint32_t> handle, randSeed;
  app::PictureFormat format = app::PictureFormat::Png;  // frame, and transition's numbered pictures
  std::optional<NumberPattern> pattern;  // transition: numbered pictures
};
// Throws UsageError for bad or missing options (frame: --progress/--handle/--randseed;
// transition: --step).
TransitionArgs ParseTransitionArgs(const Args& args, bool frame);
}  // namespace app
namespace player {
struct OfflineTransition;
}
namespace app {
// Throws on bad pictures; an SVG's notes go to stderr as "qifeng COMMAND: warning: ...".
player::OfflineTransition LoadTransition(const TransitionArgs& a, const char* command);
// Decode options whose notes (an SVG's references left out) are printed as warnings of command.
DecodeOptions WarningsOf(const char* command);
// Removes what a failed command left at path, when it is a regular file (never a device).
void RemovePartialOutput(const std::string& path);

// The table main() dispatches on.
extern const Command kCommands[];
extern const int kCommandCount;

}  // namespace app
