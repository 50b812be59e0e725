// qifeng render FOLDER -o OUT.avi [options]: the slideshow of a folder filmed into a video.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/printsafe.h"
#include "app/render.h"
#include "app/tempoutput.h"
#include "platform/media/sink.h"

namespace app {

namespace {

// Handed to StopGracefullyOnSignal and to RenderToFile, and polled by the watching thread, so one
// signal reaches both the render and the watcher.
std::atomic<bool> g_interrupted{false};

constexpr const char* kRenderUsage =
    "usage: qifeng render FOLDER|SHOW.txt -o OUT.avi|.mp4|.webm|.gif [options]";
constexpr const char* kRenderAbout =
    "The slideshow of the pictures in FOLDER filmed into a video, with the main window's\n"
    "settings unless changed. The same folder and options always give the same bytes.";

// What the command line sets: the render's options and the command's own.
struct RenderCommand {
  // The flags stand beside the options because they serve the command alone: quiet governs what is
  // printed, and fitGiven tells a typed --fit from the default.
  RenderOptions o;
  bool quiet = false;
  bool fitGiven = false;
};
using R = RenderCommand;
using V = const std::string&;

// The words must match exactly, small letters included; anything else is refused with the list of
// choices. The other word parsers below work the same way.
PlayOrder ParseOrder(V v) {
  if (v == "sequential") return PlayOrder::Sequential;
  if (v == "random") return PlayOrder::Random;
  if (v == "fixed") return PlayOrder::Fixed;
  throw UsageError("--order takes sequential, random or fixed, not '" + v + "'");
}

SortOrder ParseSort(V v) {
  if (v == "name") return SortOrder::Name;
  if (v == "date") return SortOrder::Date;
  throw UsageError("--sort takes name or date, not '" + v + "'");
}

// Whether there is music to fit to is checked in ParseRender, since --audio may come after --fit
// on the command line.
RenderOptions::Fit ParseFit(V v) {
  if (v == "none") return RenderOptions::Fit::None;
  if (v == "audio") return RenderOptions::Fit::Audio;
  if (v == "loop") return RenderOptions::Fit::Loop;
  if (v == "beats") return RenderOptions::Fit::Beats;
  throw UsageError("--fit takes none, audio, loop or beats, not '" + v + "'");
}

// Seconds as numbers are written here: digits, and digits after one point (no sign, space,
// exponent or 0x).
double ParseSeconds(V v, V name, double lo, double hi) {
  // The text is checked before it is converted, because strtod alone would also take signs,
  // exponents and trailing text. So 2 and 1.5 pass, while .5, 5., 1.2.3 and 1e1 are refused.
  const size_t point = v.find('.');
  const bool digits = !v.empty() && v.front() != '.' && v.back() != '.' &&
                      v.find_first_not_of("0123456789.") == std::string::npos &&
                      (point == std::string::npos || v.find('.', point + 1) == std::string::npos);
  const double f = digits ? std::strtod(v.c_str(), nullptr) : -1;
  // Out of range and badly written end in the same message. With the bounds 0 and 60 of
  // --audio-fade, 60 passes and 60.5 is refused.
  if (!digits || !(f >= lo && f <= hi))
    throw UsageError(name + " takes seconds from " + std::to_string(int(lo)) + " to " +
                     std::to_string(int(hi)) + ", not '" + v + "'");
  return f;
}

compose::Background ParseBackground(V v) {
  if (v == "texture") return compose::Background::Texture;
  if (v == "color" || v == "colour") return compose::Background::Color;
  if (v == "blur") return compose::Background::Blur;
  throw UsageError("--background takes texture, color or blur, not '" + v + "'");
}

compose::Motion ParseMotion(V v) {
  if (v == "none") return compose::Motion::None;
  if (v == "zoom-in") return compose::Motion::ZoomIn;
  if (v == "zoom-out") return compose::Motion::ZoomOut;
  if (v == "pan") return compose::Motion::Pan;
  if (v == "random") return compose::Motion::Random;
  throw UsageError("--motion takes none, zoom-in, zoom-out, pan or random, not '" + v + "'");
}

RenderOptions::Captions ParseCaptions(V v) {
  if (v == "none") return RenderOptions::Captions::None;
  if (v == "name") return RenderOptions::Captions::Name;
  if (v == "date") return RenderOptions::Captions::Date;
  throw UsageError("--captions takes name, date or none, not '" + v + "'");
}

// The effects by name or number, in that order; 0 (no effect) has no place among them.
std::vector<int> ParseEffects(V v, V n) {
  // A single 0 refuses the whole list rather than being dropped from it, so the render gets
  // exactly the effects that were asked for.
  std::vector<int> out = cli::ParseStyleList(v, n);
  for (int s : out)
    if (s == 0) throw UsageError(n + ": 0 is no effect; give 1 to 172 or names");
  return out;
}

// A fade: 0 (none), or a time as show files write it.
uint32_t ParseSeconds(V v, V n) {
  // Zero is settled here, before ParseShowTime is asked, and means no fade. Any other value is
  // left to ParseShowTime, and a text that it does not accept becomes a UsageError. The result is
  // in milliseconds, so 1.5 gives 1500.
  const std::optional<double> t = ReadShowTime(v);
  const std::optional<uint32_t> ms = t && *t == 0 ? std::optional<uint32_t>(0) : ParseShowTime(v);
  if (!ms) throw UsageError(n + " takes seconds from 0 to 3600 (2, 1.5, 500ms), not '" + v + "'");
  return *ms;
}

compose::Resize ParseResize(V v) {
  if (v == "contain") return compose::Resize::Contain;
  if (v == "cover") return compose::Resize::Cover;
  throw UsageError("--resize takes contain or cover, not '" + v + "'");
}

// One entry per option: its spellings, value, help line, and where the value goes. Each
// family of options to come has its heading; add yours under it.
const cli::Option<R> kRenderOptions[] = {
    {"-o, --output", "OUT", "the video file: .avi, .mp4, .webm or .gif (required)",
     [](R& r, V v, V) { r.o.output = v; }},
    {"--size", "WxH", "the player's size and so the video's (default 1280x720)",
     [](R& r, V v, V n) { cli::ParseSize(v, r.o.width, r.o.height, n); }},
    {"--order", "sequential|random|fixed", "how the next effect is chosen (default sequential)",
     [](R& r, V v, V) {
       // The flag records that an order was typed, which the value cannot show when it equals the
       // default. It matters because --style alone implies a fixed order.
       r.o.order = ParseOrder(v);
       r.o.orderGiven = true;
     }},
    {"--style", "N|NAME",
     "the effect, 0 to 172 or a name (qifeng effects); alone it implies --order fixed",
     [](R& r, V v, V n) { r.o.style = cli::ParseStyle(v, n); }},
    {"--step", "N", "percent of the way per step, 1 to 100 (default 5)",
     [](R& r, V v, V n) { r.o.step = int(cli::ParseInt(v, n, 1, 100)); }},
    {"--delay", "MS", "milliseconds between steps, 1 to 65535 (default 30)",
     [](R& r, V v, V n) { r.o.delay = int(cli::ParseInt(v, n, 1, 65535)); }},
    {"--exact-timing", nullptr,
     "the window's exact timing; the render's clock is never late, so the file is the same",
     [](R& r, V, V) { r.o.exactTiming = true; }},
    {"--interval", "MS", "how long each picture is held, 1 to 3600000 (default 1000)",
     [](R& r, V v, V n) { r.o.interval = uint32_t(cli::ParseInt(v, n, 1, 3600000)); }},
    {"--center, --no-center", nullptr, "centre the picture in the player (default on)",
     [](R& r, V, V n) { r.o.center = n == "--center"; }},
    {"--stretch, --no-stretch", nullptr, "enlarge small pictures to fit (default off)",
     [](R& r, V, V n) { r.o.stretch = n == "--stretch"; }},
    {"--proportional, --no-proportional", nullptr, "keep the proportions when scaling (default on)",
     [](R& r, V, V n) { r.o.proportional = n == "--proportional"; }},
    {"--frame-width", "N", "the gray frame line around the picture, 0 to 1000 (default 1)",
     [](R& r, V v, V n) {
       // Typing the default width of 1 leaves the number as it was, so the flag is what tells a
       // chosen width from an untouched one.
       r.o.frameWidth = int(cli::ParseInt(v, n, 0, 1000));
       r.o.frameWidthGiven = true;
     }},
    {"--color", "RRGGBB", "the player's colour, hexadecimal (default 000000)",
     [](R& r, V v, V n) { r.o.color = cli::ParseColor(v, n); }},
    {"--seed", "N", "seed of the random choices, 0 to 4294967295 (default 1)",
     [](R& r, V v, V n) { r.o.seed = uint32_t(cli::ParseInt(v, n, 0, 0xFFFFFFFFll)); }},
    {"--quality", "0..10000", "the compressor's quality (default 6550)",
     [](R& r, V v, V n) { r.o.quality = int(cli::ParseInt(v, n, 0, 10000)); }},
    {"--keyint", "N", "a key frame every N frames, 1 to 10000 (default 5)",
     [](R& r, V v, V n) { r.o.keyint = int(cli::ParseInt(v, n, 1, 10000)); }},
    {"--strict", nullptr, "a picture that cannot be read stops the render",
     [](R& r, V, V) { r.o.strict = true; }},
    {"--jobs", "N",
     "parts of the show rendered side by side, 1 to 256 (default: the processor's cores); the "
     "file is the same",
     [](R& r, V v, V n) { r.o.jobs = int(cli::ParseInt(v, n, 1, 256)); }},
    {"--max-memory", "SIZE",
     "the memory the parts side by side may take, such as 2G or 800M (default: half of what "
     "the machine has available); fewer parts run in less, the file is the same",
     [](R& r, V v, V n) { r.o.maxMemory = cli::ParseBytes(v, n); }},
    {"-q, --quiet", nullptr, "no progress line and no summary", [](R& r, V, V) { r.quiet = true; }},
    cli::Heading<R>("Output formats, frame rate and codecs"),
    {"--fps", "1..60", "frames a second, 1 to 60 (default 10 for AVI and GIF, 30 for the others)",
     [](R& r, V v, V n) { r.o.fps = int(cli::ParseInt(v, n, media::kMinFps, media::kMaxFps)); }},
    {"--crf", "N", "MP4 and WebM: the constant quality, 0 to 51 (H.264) or 63 (VP9)",
     [](R& r, V v, V n) { r.o.crf = int(cli::ParseInt(v, n, 0, 63)); }},
    {"--preset", "NAME",
     "MP4 and WebM: the encoder's speed, libx264's preset names (default medium)",
     [](R& r, V v, V) {
       // Stored before it is checked; an unknown name throws, and the half-filled command is
       // dropped with it.
       r.o.preset = v;
       if (!media::IsPreset(v))
         throw UsageError("--preset takes one of " + std::string(media::kPresets) + ", not '" + v +
                          "'");
     }},
    cli::Heading<R>("Music"),
    {"--audio", "SONG", "music under the show; again for more songs, one after another",
     [](R& r, V v, V) { r.o.audio.push_back(v); }},
    {"--fit", "none|audio|loop|beats",
     "none: the show keeps its length; audio: the holds end it with the music; loop: the music "
     "repeats; beats: every transition starts on a beat (default none)",
     [](R& r, V v, V) {
       // Lets ParseRender complain about missing music only when the user asked for a fit.
       r.o.fit = ParseFit(v);
       r.fitGiven = true;
     }},
    {"--beats-per-picture", "N",
     "--fit beats: the fewest beats a picture is shown for, 1 to 64 (default 4)",
     [](R& r, V v, V n) { r.o.beatsPerPicture = int(cli::ParseInt(v, n, 1, 64)); }},
    {"--audio-fade", "SECONDS", "the music's fade-out at the end, 0 to 60 (default 2)",
     [](R& r, V v, V n) { r.o.audioFade = ParseSeconds(v, n, 0, 60); }},
    cli::Heading<R>("Picture formats, order and listing"),
    {"--sort", "name|date", "the pictures' order: by name, or by the date taken (default name)",
     [](R& r, V v, V) { r.o.sort = ParseSort(v); }},
    {"--recursive", nullptr, "take the pictures of the subfolders too",
     [](R& r, V, V) { r.o.recursive = true; }},
    cli::Heading<R>(
        "Composition: whole frame, background, resize, motion, captions, titles, fades"),
    {"--whole-frame", nullptr, "place each picture on a frame of the player's size",
     [](R& r, V, V) { r.o.wholeFrame = true; }},
    {"--background", "texture|color|blur", "what the whole frame shows around the picture",
     [](R& r, V v, V) { r.o.background = ParseBackground(v); }},
    {"--resize", "contain|cover", "fit the picture inside the frame or cover it",
     [](R& r, V v, V) { r.o.resize = ParseResize(v); }},
    {"--motion", "none|zoom-in|zoom-out|pan|random",
     "pan and zoom through each picture's time on screen (default none)",
     [](R& r, V v, V) { r.o.motion = ParseMotion(v); }},
    {"--motion-amount", "PERCENT", "how far the motion zooms, 1 to 100 (default 10)",
     [](R& r, V v, V n) { r.o.motionAmount = double(cli::ParseInt(v, n, 1, 100)) / 100.0; }},
    {"--captions", "name|date|none",
     "a caption under every picture: its file name or the date taken (default none)",
     [](R& r, V v, V) { r.o.captions = ParseCaptions(v); }},
    {"--effects", "LIST",
     "the effects the order chooses from, by name or number, between commas: \"Fade, Dissolve, "
     "Push left\"",
     [](R& r, V v, V n) { r.o.effects = ParseEffects(v, n); }},
    {"--fade-in", "S", "seconds of fade from black at the start",
     [](R& r, V v, V n) { r.o.fadeInMs = ParseSeconds(v, n); }},
    {"--fade-out", "S", "seconds of fade to black at the end",
     [](R& r, V v, V n) { r.o.fadeOutMs = ParseSeconds(v, n); }},
};

// Reads the options one by one, then checks what depends on several of them together. Those checks
// wait until the end because options may come in any order. Failures throw UsageError, before any
// rendering starts.
RenderCommand ParseRender(const Args& args) {
  RenderCommand c;
  cli::Parse(
      args, kRenderOptions, c, +[](R& r, V word) {
        // A word that belongs to no option is the folder or show file. A second one is refused
        // instead of quietly replacing the first.
        if (!r.o.folder.empty())
          throw UsageError("more than one folder given ('" + r.o.folder + "' and '" + word + "')");
        r.o.folder = word;
      });
  if (c.o.folder.empty()) throw UsageError("no folder given");
  if (c.o.output.empty()) throw UsageError("no output file given (-o OUT.avi)");
  RenderOptions& o = c.o;
  // The container follows from the output's name and is empty for an unknown extension, so the
  // test below must come before the checks that dereference it.
  o.container = media::ContainerOf(o.output);
  if (!o.container)
    throw UsageError(o.output + ": unknown video format; the name must end in one of " +
                     media::SupportedExtensions());
  o.muxer = media::MuxerOf(o.output);
  if (!o.audio.empty() && !media::TakesSound(*o.container))
    throw UsageError(media::NoSoundMessage(*o.container));
  // An explicit --fit none passes without music, as it asks for nothing.
  if (c.fitGiven && o.fit != RenderOptions::Fit::None && o.audio.empty())
    throw UsageError("--fit needs the music to fit to (--audio SONG)");
  // The option itself takes up to 63, since the format may not be known yet when it is read. So 60
  // is accepted for WebM and refused here for MP4.
  if (o.crf > 51 && *o.container == media::Container::Mp4)
    throw UsageError("--crf takes a number from 0 to 51 for H.264, not '" + std::to_string(o.crf) +
                     "'");
  cli::CheckVideoSize(o.width, o.height);
  return c;
}

// "qifeng render: OUT: 3 pictures, 1 title, 42 frames, 4.2 s of video in 0.3 s; …".
void PrintSummary(const RenderOptions& o, const RenderResult& r,
                  std::chrono::steady_clock::duration took) {
  // Collects the optional parts, each with its own leading separator, so a part that does not
  // apply leaves no stray punctuation. The size is mentioned only when the video's differs from
  // the one asked for.
  std::string size;
  if (r.width != o.width || r.height != o.height)
    size = "; the video is " + std::to_string(r.width) + "x" + std::to_string(r.height) + ", not " +
           std::to_string(o.width) + "x" + std::to_string(o.height) + ": " + r.sizeReason;
  if (!r.fit.empty()) size += "; " + r.fit;
  // Titles are left out when there are none. Video time is converted from milliseconds, so 4200
  // prints as 4.2 s.
  std::fprintf(
      stderr, "qifeng render: %s: %s, %s, %.1f s of video in %.1f s%s%s%s\n",
      printsafe::Name(o.output).c_str(),
      (cli::Count(r.pictures, "picture") + (r.titles ? ", " + cli::Count(r.titles, "title") : ""))
          .c_str(),
      cli::Count(r.frames, "frame").c_str(), double(r.videoMs) / 1000.0,
      std::chrono::duration<double>(took).count(), size.c_str(), r.passedOver.empty() ? "" : "; ",
      printsafe::Line(r.passedOver).c_str());
}

}  // namespace

HelpPage RenderHelp() { return {kRenderUsage, kRenderAbout, cli::Infos(kRenderOptions)}; }

namespace {

// Decides who ends the program. The main thread and the watching thread both exchange it to true,
// and the one that finds false there does the reporting and sets the exit code.
std::atomic<bool> g_finished{false};
constexpr size_t kMaxWarnings = 100;

// One Ctrl-C ends the render: it stops within a moment, and when something it waits for
// does not (a decode inside a library that cannot be interrupted), this ends the process a
// second later as the render would have, its temporary already removed.
void EndWithinASecondOfTheSignal() {
  try {
    // Nobody joins this thread, so it captures nothing and touches only globals, which outlast the
    // function that starts it.
    std::thread([] {
      while (!g_interrupted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Fifty waits of 20 ms make the second of grace, cut short once the render has come back.
      for (int i = 0; i < 50 && !g_finished.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // A true value found here means that CmdRender came first and reports the interruption
      // itself.
      if (g_finished.exchange(true)) return;
      // On a terminal the progress line may still be standing, so the message starts on a new
      // line.
      std::fputs(isatty(2) ? "\nqifeng render: interrupted\n" : "qifeng render: interrupted\n",
                 stderr);
      // _Exit runs no destructors and no exit handlers, so it cannot get stuck behind the work
      // that did not stop. The status follows the shell's custom: 130 for SIGINT, 143 for SIGTERM.
      // SIGINT stands in when no signal number was recorded.
      std::_Exit(128 + (app::CaughtSignal() ? app::CaughtSignal() : SIGINT));
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the render still stops by itself.
  }
}

}  // namespace

// Returns 0 for a finished video, 2 for a usage error reported by the render, 1 for other failures
// and 128 plus the signal number when cancelled. Errors in the command line itself leave as
// exceptions from ParseRender.
int CmdRender(const Args& args) {
  // The signal handling and the watcher are in place before the arguments are read, so an
  // interruption is noticed from the start.
  app::StopGracefullyOnSignal(&g_interrupted);
  EndWithinASecondOfTheSignal();
  const RenderCommand c = ParseRender(args);
  const RenderOptions& o = c.o;
  const auto t0 = std::chrono::steady_clock::now();
  cli::ProgressLine line("qifeng render", !c.quiet);
  const RenderResult r = RenderToFile(
      o,
      [&](const RenderProgress& p) {
        // Progress is a fraction of the expected length; while that is unknown or zero the line is
        // left alone, which also avoids a division by zero.
        if (p.expectedMs > 0) line.Update(double(p.videoMs) / double(p.expectedMs), p.frames);
      },
      &g_interrupted);
  // When the watcher has claimed the ending, this thread must neither print nor return, or two
  // endings would mix. It sleeps until _Exit stops the process; the hour only has to be longer
  // than that takes. Otherwise the exchange tells the watcher to stand down, even if a signal
  // arrives later.
  if (g_finished.exchange(true)) std::this_thread::sleep_for(std::chrono::hours(1));  // ending
  // Only a finished render is shown as complete; a failed one keeps its last position. Done
  // follows in both cases, ahead of the warnings.
  if (r.ok()) line.Update(1.0, r.frames, true);
  line.Done();
  // Printed apart from the list below, so the limit on warnings cannot hide it.
  if (!r.fitWarning.empty())
    std::fprintf(stderr, "qifeng render: warning: %s\n", r.fitWarning.c_str());
  // Past a hundred the warnings are counted, not listed: a folder of a million broken files
  // gives a screenful, not a million lines.
  std::vector<std::string> warnings = r.notes;
  // Counts the pictures passed over, not the notes, so it can be smaller than the number of
  // warnings.
  size_t skipped = 0;
  // When a strict render fails, a picture that could not be read stopped it and was not skipped,
  // so these lines are left out then.
  for (const std::string& w : r.warnings)
    if (r.ok() || !o.strict) warnings.push_back("skipped " + w), ++skipped;
  for (size_t i = 0; i < warnings.size() && i < kMaxWarnings; ++i)
    std::fprintf(stderr, "qifeng render: warning: %s\n", printsafe::Line(warnings[i]).c_str());
  // With 3 notes and 120 skipped pictures the list holds 123 lines: 100 are printed, 23 are
  // reported as not shown, and the skipped total is still 120.
  if (warnings.size() > kMaxWarnings)
    std::fprintf(stderr,
                 "qifeng render: warning: %zu more warnings not shown (%s skipped in all)\n",
                 warnings.size() - kMaxWarnings, cli::Count((long long)skipped, "picture").c_str());
  if (!r.ok()) {
    std::fprintf(stderr, "qifeng render: %s\n", printsafe::Line(r.error).c_str());
    // The same status as the watching thread gives, so a caller sees no difference between the two
    // ways an interruption can end.
    if (r.cancelled()) return 128 + (app::CaughtSignal() ? app::CaughtSignal() : SIGINT);
    return r.kind == ErrorKind::Usage ? 2 : 1;
  }
  // The time taken covers the render and the printing of warnings, but not the reading of the
  // arguments.
  if (!c.quiet) PrintSummary(o, r, std::chrono::steady_clock::now() - t0);
  return 0;
}

}  // namespace app
