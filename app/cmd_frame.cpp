/*
 * Renders a single frame of a transition between two pictures and saves it, and reads the command
 * line for both qifeng frame and qifeng transition. CmdFrame passes the words through
 * ParseTransitionArgs, then LoadTransition, then player::RenderFrame and app::WritePictureFile.
 * Bad or missing options end in a UsageError before a picture is loaded, and pictures of unequal
 * size in a runtime_error before anything is written. The random seed is not part of the
 * transition but is set in gdi, so it has to be set before the frame is rendered.
 */
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/picturefile.h"
#include "app/printsafe.h"
#include "platform/gdi/random.h"
#include "platform/picture/picture.h"
#include "player/offline.h"

namespace app {

// lstat looks at the name itself rather than at what a link points to, so a link, device, pipe or
// folder given as output stays where it is. A missing file makes lstat fail and nothing happens; a
// failed removal is not reported.
void RemovePartialOutput(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

namespace {

constexpr const char* kFrameUsage =
    "usage: qifeng frame --style N|NAME --from A --to B --progress P -o OUT.png [options]";
constexpr const char* kFrameAbout =
    "One frame of an effect's transition from picture A to picture B (both of one size) at P\n"
    "percent, as PNG, JPEG, BMP or WebP by the name's extension.";
constexpr const char* kTransitionUsage =
    "usage: qifeng transition --style N|NAME --from A --to B -o OUT [options]";
constexpr const char* kTransitionAbout =
    "Every frame of one transition, S percent apart. When OUT holds a number pattern (%d,\n"
    "%03d, ...; %% for a percent sign) each frame is a picture (PNG, JPEG, BMP or WebP by the\n"
    "extension) with its number in place of the pattern: t%03d.png gives t000.png, t001.png, ...\n"
    "Otherwise all frames go to OUT (- for standard output) as raw 32-bit BGRA, top row first,\n"
    "the fourth byte 255.";

using T = TransitionArgs;
using V = const std::string&;

// Each lambda gets the value as its second argument and the option's name as its third, which the
// parsers take for their messages.
const cli::Option<T> kFrameOptions[] = {
    {"--style", "N|NAME", "the effect, 0 to 172 or a name (qifeng effects) (required)",
     [](T& a, V v, V n) { a.style = cli::ParseStyle(v, n); }},
    {"--from", "A", "the picture the transition starts from (required)",
     [](T& a, V v, V) { a.from = v; }},
    {"--to", "B", "the picture it goes to, of A's size (required)", [](T& a, V v, V) { a.to = v; }},
    {"--progress", "P", "how far, 0 to 100 (required)",
     [](T& a, V v, V n) { a.progress = int(cli::ParseInt(v, n, 0, 100)); }},
    {"-o, --output", "OUT", "the picture written: .png, .jpg, .jpeg, .bmp or .webp (required)",
     [](T& a, V v, V) { a.out = v; }},
    {"--color", "RRGGBB", "the player's colour, hexadecimal (default 000000)",
     [](T& a, V v, V n) { a.color = cli::ParseColor(v, n); }},
    {"--handle", "N", "the new picture's handle, 0 to 4294967295: the seed of some effects",
     [](T& a, V v, V n) { a.handle = uint32_t(cli::ParseInt(v, n, 0, 0xFFFFFFFFll)); }},
    {"--randseed", "N", "the seed of the random patterns, 0 to 4294967295",
     [](T& a, V v, V n) { a.randSeed = uint32_t(cli::ParseInt(v, n, 0, 0xFFFFFFFFll)); }},
};

const cli::Option<T> kTransitionOptions[] = {
    {"--style", "N|NAME", "the effect, 0 to 172 or a name (qifeng effects) (required)",
     [](T& a, V v, V n) { a.style = cli::ParseStyle(v, n); }},
    {"--from", "A", "the picture the transition starts from (required)",
     [](T& a, V v, V) { a.from = v; }},
    {"--to", "B", "the picture it goes to, of A's size (required)", [](T& a, V v, V) { a.to = v; }},
    {"-o, --output", "OUT", "a numbered name (t%03d.png), a file of raw frames, or - (required)",
     [](T& a, V v, V) { a.out = v; }},
    {"--step", "S", "percent of the way per step, 1 to 100 (default 5)",
     [](T& a, V v, V n) { a.step = int(cli::ParseInt(v, n, 1, 100)); }},
    {"--color", "RRGGBB", "the player's colour, hexadecimal (default 000000)",
     [](T& a, V v, V n) { a.color = cli::ParseColor(v, n); }},
};

}  // namespace

HelpPage FrameHelp() { return {kFrameUsage, kFrameAbout, cli::Infos(kFrameOptions)}; }
HelpPage TransitionHelp() {
  return {kTransitionUsage, kTransitionAbout, cli::Infos(kTransitionOptions)};
}

// Picks the option table by command, then checks what a single option's parser cannot see: whether
// the required ones were given at all.
TransitionArgs ParseTransitionArgs(const Args& args, bool frame) {
  TransitionArgs a;
  if (frame) cli::Parse(args, kFrameOptions, a);
  else cli::Parse(args, kTransitionOptions, a);
  // Style 0 is a legal choice, so a missing one shows as a negative number.
  if (a.style < 0) throw UsageError("--style is required");
  if (a.from.empty() || a.to.empty()) throw UsageError("--from and --to are required");
  if (a.out.empty()) throw UsageError("-o is required");
  // ParseInt accepts 0 to 100 here, so a negative progress can only mean that the option was not
  // given.
  if (frame && a.progress < 0) throw UsageError("--progress is required");
  if (frame) {
    a.format = app::OutputPictureFormat(a.out);
  } else {
    // With t%03d.png the name for number 0 is t000.png, and its extension settles the format of
    // the whole series. Without a pattern the output is raw frames and the format is left alone.
    a.pattern = NumberPattern::Parse(a.out);
    if (a.pattern) a.format = app::OutputPictureFormat(a.pattern->Name(0));
  }
  return a;
}

DecodeOptions WarningsOf(const char* command) {
  DecodeOptions o;
  // The lambda keeps the pointer and not the text, so command must outlive the options; the
  // callers pass string literals.
  o.warn = [command](const std::string& note) {
    std::fprintf(stderr, "qifeng %s: warning: %s\n", command, printsafe::Line(note).c_str());
  };
  return o;
}

player::OfflineTransition LoadTransition(const TransitionArgs& a, const char* command) {
  player::OfflineTransition t;
  t.base = LoadGraphic(a.from, WarningsOf(command));
  t.image = LoadGraphic(a.to, WarningsOf(command));
  if (t.base->Width() != t.image->Width() || t.base->Height() != t.image->Height())
    throw std::runtime_error(
        "the pictures differ in size: " + a.from + " is " + std::to_string(t.base->Width()) + "x" +
        std::to_string(t.base->Height()) + ", " + a.to + " is " + std::to_string(t.image->Width()) +
        "x" + std::to_string(t.image->Height()));
  t.style = a.style;
  t.color = a.color;
  // Without --handle the transition keeps its own default handle.
  if (a.handle) t.handle = *a.handle;
  return t;
}

// qifeng frame: one frame of a transition as a picture.
int CmdFrame(const Args& args) {
  const TransitionArgs a = ParseTransitionArgs(args, true);
  const player::OfflineTransition t = LoadTransition(a, "frame");
  // Seed 0 counts as given, since the test is for presence and not for the value.
  if (a.randSeed) gdi::SetRandSeed(*a.randSeed);
  const gdi::Bitmap frame = player::RenderFrame(t, a.progress);
  app::WritePictureFile(frame, a.out, a.format, {a.from, a.to});
  return 0;
}

}  // namespace app
