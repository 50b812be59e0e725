// qifeng render FOLDER -o OUT.avi [options]: the slideshow of a folder filmed into a video.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/playlist.h"
#include "app/tempoutput.h"
#include "app/render.h"
#include "effects/registry.h"
#include "platform/media/sink.h"

namespace {

std::atomic<bool> g_interrupted{false};

constexpr const char* kRenderUsage =
    "usage: qifeng render FOLDER -o OUT.avi|.mp4|.webm|.gif [--size WxH] [--order sequential|random|fixed]\n"
    "       [--style N|NAME] [--step N] [--delay MS] [--exact-timing] [--interval MS]\n"
    "       [--[no-]center] [--[no-]stretch] [--[no-]proportional] [--frame-width N]\n"
    "       [--color RRGGBB] [--seed N] [--quality 0..10000] [--keyint N] [--fps 1..60]\n"
    "       [--crf N] [--preset NAME] [--strict] [-q]\n"
    "       [--whole-frame] [--background texture|color|blur] [--resize contain|cover]\n"
    "       [--sort name|date] [--recursive]";

std::string Clock(double s) {
  const int t = int(s + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", t / 60, t % 60);
  return buf;
}

RenderOptions ParseRender(const Args& args, bool& quiet) {
  RenderOptions o;
  cli::Parser p(args, kRenderUsage);
  while (p.More()) {
    const std::string a = p.Next();
    if (a == "-o" || a == "--output") o.output = p.Value(a);
    else if (a == "--size") cli::ParseSize(p.Value(a), o.width, o.height);
    else if (a == "--order") {
      const std::string v = p.Value(a);
      o.orderGiven = true;
      if (v == "sequential") o.order = PlayOrder::Sequential;
      else if (v == "random") o.order = PlayOrder::Random;
      else if (v == "fixed") o.order = PlayOrder::Fixed;
      else throw UsageError("--order takes sequential, random or fixed, not '" + v + "'");
    } else if (a == "--style") {
      const std::string v = p.Value(a);
      int s = -1;
      if (!v.empty() && v.find_first_not_of("0123456789") == std::string::npos)
        s = int(cli::ParseInt(v, a, 0, effects::kMaxStyle));
      else
        s = effects::FindStyle(v);
      if (s < 0) throw UsageError("--style: no effect is named '" + v + "' (see qifeng effects)");
      o.style = s;
    } else if (a == "--step") o.step = int(cli::ParseInt(p.Value(a), a, 1, 100));
    else if (a == "--delay") o.delay = int(cli::ParseInt(p.Value(a), a, 1, 65535));
    else if (a == "--exact-timing") o.exactTiming = true;
    else if (a == "--interval") o.interval = uint32_t(cli::ParseInt(p.Value(a), a, 1, 3600000));
    else if (a == "--center") o.center = true;
    else if (a == "--no-center") o.center = false;
    else if (a == "--stretch") o.stretch = true;
    else if (a == "--no-stretch") o.stretch = false;
    else if (a == "--proportional") o.proportional = true;
    else if (a == "--no-proportional") o.proportional = false;
    else if (a == "--frame-width") {
      o.frameWidth = int(cli::ParseInt(p.Value(a), a, 0, 1000));
      o.frameWidthGiven = true;
    }
    else if (a == "--color") o.color = cli::ParseColor(p.Value(a));
    else if (a == "--seed") o.seed = uint32_t(cli::ParseInt(p.Value(a), a, 0, 0xFFFFFFFFll));
    else if (a == "--quality") o.quality = int(cli::ParseInt(p.Value(a), a, 0, 10000));
    else if (a == "--keyint") o.keyint = int(cli::ParseInt(p.Value(a), a, 1, 10000));
    // Output formats, frame rate and codecs.
    else if (a == "--fps") o.fps = int(cli::ParseInt(p.Value(a), a, 1, 60));
    else if (a == "--crf") o.crf = int(cli::ParseInt(p.Value(a), a, 0, 63));
    else if (a == "--preset") {
      o.preset = p.Value(a);
      if (!media::IsPreset(o.preset))
        throw UsageError("--preset takes one of " + std::string(media::kPresets) + ", not '" + o.preset + "'");
    }
    // Music.
    // Picture formats, order and listing.
    else if (a == "--sort") {
      const std::string v = p.Value(a);
      if (v == "name") o.sort = SortOrder::Name;
      else if (v == "date") o.sort = SortOrder::Date;
      else throw UsageError("--sort takes name or date, not '" + v + "'");
    } else if (a == "--recursive") o.recursive = true;
    // Composition: whole frame, background, resize, motion, captions, titles, fades.
    else if (a == "--whole-frame") o.wholeFrame = true;
    else if (a == "--background") {
      const std::string v = p.Value(a);
      if (v == "texture") o.background = compose::Background::Texture;
      else if (v == "color" || v == "colour") o.background = compose::Background::Color;
      else if (v == "blur") o.background = compose::Background::Blur;
      else throw UsageError("--background takes texture, color or blur, not '" + v + "'");
    } else if (a == "--resize") {
      const std::string v = p.Value(a);
      if (v == "contain") o.resize = compose::Resize::Contain;
      else if (v == "cover") o.resize = compose::Resize::Cover;
      else throw UsageError("--resize takes contain or cover, not '" + v + "'");
    }
    else if (a == "--strict") o.strict = true;
    else if (a == "-q" || a == "--quiet") quiet = true;
    else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
    else if (o.folder.empty()) o.folder = a;
    else throw UsageError("more than one folder given ('" + o.folder + "' and '" + a + "')");
  }
  if (o.folder.empty()) throw UsageError("no folder given");
  if (o.output.empty()) throw UsageError("no output file given (-o OUT.avi)");
  o.container = media::ContainerOf(o.output);
  if (!o.container)
    throw UsageError(o.output + ": unknown video format; the name must end in one of " +
                     media::SupportedExtensions());
  o.muxer = media::MuxerOf(o.output);
  if (o.crf > 51 && *o.container == media::Container::Mp4)
    throw UsageError("--crf takes a number from 0 to 51 for H.264, not '" + std::to_string(o.crf) + "'");
  return o;
}

}  // namespace

int CmdRender(const Args& args) {
  app::StopGracefullyOnSignal(&g_interrupted);
  bool quiet = false;
  RenderOptions o;
  try {
    o = ParseRender(args, quiet);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qifeng render: %s\n%s\n", e.what(), kRenderUsage);
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(o.folder, ec)) {
    std::fprintf(stderr, "qifeng render: %s: %s\n", o.folder.c_str(),
                 fs::exists(o.folder, ec) ? "not a folder" : "no such folder");
    return 1;
  }
  // The video is written under a temporary name beside the output and renamed at the end,
  // so a failed or interrupted render never leaves a half file under the user's name.
  std::optional<app::TempOutput> tmp;
  try {
    std::vector<std::string> inputs;
    for (const std::string& name : ListPictures(o.folder)) inputs.push_back(EntryPath(o.folder, name));
    tmp.emplace(o.output, inputs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng render: %s\n", e.what());
    return 1;
  }
  const std::string finalName = o.output;
  o.output = tmp->OpenPath();

  const bool tty = !quiet && isatty(STDERR_FILENO);
  const auto t0 = std::chrono::steady_clock::now();
  auto progress = [&](const RenderProgress& p) {
    if (!tty || p.total == 0) return;
    const double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double left = p.shown > 0 ? el * (p.total - p.shown + 1) / p.shown : 0;
    std::fprintf(stderr, "\rqifeng render: %d of %d pictures, %s elapsed, %s left   ", p.shown, p.total,
                 Clock(el).c_str(), p.shown > 0 ? Clock(left).c_str() : "-:--");
  };

  RenderResult r;
  try {
    r = RenderShow(o, progress, &g_interrupted);
  } catch (const std::exception& e) {
    r.ok = false;
    r.error = e.what();
  }
  if (tty) std::fprintf(stderr, "\n");
  for (const std::string& w : r.warnings)
    if (r.ok || !o.strict) std::fprintf(stderr, "qifeng render: warning: skipped %s\n", w.c_str());
  if (!r.ok) {
    tmp->Discard();
    std::fprintf(stderr, "qifeng render: %s\n", r.error.c_str());
    return r.cancelled ? 128 + (app::CaughtSignal() ? app::CaughtSignal() : SIGINT) : 1;
  }
  try {
    tmp->Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng render: %s\n", e.what());
    return 1;
  }
  if (!quiet) {
    const double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string padded;
    const bool yuv = *o.container == media::Container::Mp4 || *o.container == media::Container::WebM;
    if (yuv && ((o.width | o.height) & 1))
      padded = " (padded to " + std::to_string(o.width + (o.width & 1)) + "x" + std::to_string(o.height + (o.height & 1)) + ")";
    std::fprintf(stderr, "qifeng render: %s: %d pictures, %d frames, %.1f s of video in %.1f s%s%s%s\n",
                 finalName.c_str(), r.pictures, r.frames, double(r.videoMs) / 1000.0, el, padded.c_str(),
                 r.passedOver.empty() ? "" : "; ", r.passedOver.c_str());
  }
  return 0;
}
