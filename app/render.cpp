#include "app/render.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "app/showcompose.h"
#include "app/showsetup.h"
#include "platform/picture/picture.h"
#include "platform/clock/virtualclock.h"
#include "platform/gdi/random.h"
#include "player/headless.h"
#include "recorder/screencam.h"

namespace {

class RenderHost : public TSlideShowHost, public recorder::TRecorderUi {
 public:
  void WarnNoPictures(const std::string&) override { noPictures = true; }
  void EndOfShow() override {
    ended = true;
    if (cam) cam->Stop();
  }
  void PictureSkipped(const std::string& path, const std::string& error) override {
    (void)path;
    warnings.push_back(error);
  }
  void Message(const std::string& text, const std::string&, recorder::MsgIcon) override {
    if (recorderError.empty()) recorderError = text;
  }

  recorder::TScreenCam* cam = nullptr;
  bool noPictures = false, ended = false;
  std::vector<std::string> warnings;
  std::string recorderError;
};

}  // namespace

bool WholeFrame(const RenderOptions& o) {
  return o.wholeFrame || o.background == compose::Background::Blur || o.resize == compose::Resize::Cover ||
         o.motion != compose::Motion::None;
}

RenderResult RenderShow(const RenderOptions& o, const std::function<void(const RenderProgress&)>& progress,
                        const std::atomic<bool>* cancel) {
  RenderResult res;
  qclock::VirtualClock clock;
  player::HeadlessWindow wnd(clock, o.width, o.height);
  player::TCustomSlidePlayer player(wnd, clock);
  ConfigurePlayerLikeMainWindow(player);
  player.SetStep(uint16_t(o.step));
  player.SetDelay(uint16_t(o.delay));
  player.SetExactTiming(o.exactTiming);
  player.SetCenter(o.center);
  player.SetStretch(o.stretch);
  const bool whole = WholeFrame(o);
  const int frameWidth = whole && !o.frameWidthGiven ? 0 : o.frameWidth;
  player.SetFrameWidth(frameWidth);
  player.SetColor(o.color);
  // A plain or blurred background: the frame line's surroundings and the first transition's
  // base are the colour.
  if (o.background != compose::Background::Texture) player.SetBgMode(player::bmNone);
  // Only the recorder looks at the surface: frames are painted when it captures.
  player.SetDeferredPaint(true);
  // QIFENG_RENDER_PATH=reference selects the reference path from outside (tests, benchmarks).
  const char* path = std::getenv("QIFENG_RENDER_PATH");
  const bool reference = o.reference || (path && std::string(path) == "reference");
  player.SetBuildOnDemand(!reference);

  RenderHost host;
  ClockShowTimer timer(clock, o.interval);
  TSlideShow show(player, timer, host);
  std::unique_ptr<TShowMotion> motion;
  if (o.motion != compose::Motion::None) motion = std::make_unique<TShowMotion>(player, clock);
  player.OnStart = [&](player::TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
    if (motion) motion->Started();
    show.TransitionStarted();
  };
  player.OnStop = [&](player::TCustomSlidePlayer&) { show.TransitionStopped(); };
  show.StyleCount = effects::kEffectCount;
  show.Proportional = o.proportional;
  if (whole) {
    ShowComposition c;
    c.options.background = o.background;
    c.options.resize = o.resize;
    c.options.center = o.center;
    c.options.stretch = o.stretch;
    c.options.proportional = o.proportional;
    c.options.color = o.color;
    c.width = std::max(1, o.width - 2 * frameWidth);
    c.height = std::max(1, o.height - 2 * frameWidth);
    c.motion = o.motion;
    c.amount = o.motionAmount;
    c.seed = o.seed;
    c.durationMs = MotionDuration(o.step, o.delay, o.interval);
    show.Preparer = [c](int index, const std::string&) { return ComposeFor(c, index); };
  }
  // Decoding is the longest stage on large photos: a few at once keep the player fed.
  if (!reference) show.PrefetchDepth = std::clamp(int(std::thread::hardware_concurrency()) - 1, 2, 6);
  show.Order = o.orderGiven || !o.style ? o.order : PlayOrder::Fixed;
  if (o.style) show.StartAtStyle(*o.style);
  gdi::SetRandSeed(o.seed);
  show.Listing.sort = o.sort;
  show.Listing.recursive = o.recursive;
  // A picture larger than it will be shown is decoded at the size shown: fitted into the
  // player's view, or covering it where it is cropped, stretched or blurred to fill it.
  const int32_t viewW = o.width - 2 * frameWidth, viewH = o.height - 2 * frameWidth;
  if (viewW > 0 && viewH > 0 && (o.proportional || o.stretch || whole)) {
    show.Decode.boundWidth = viewW;
    show.Decode.boundHeight = viewH;
    show.Decode.cover = (o.stretch && !o.proportional) ||
                        (whole && (o.resize == compose::Resize::Cover || o.background == compose::Background::Blur));
  }
  show.Decode.cancel = cancel;

  const media::Container container = o.container ? *o.container : media::ContainerOf(o.output).value_or(media::Container::Avi);
  std::shared_ptr<media::MusicTrack> music;
  if (!o.audio.empty()) {
    if (container == media::Container::Gif) {
      res.error = "a GIF file has no sound; --audio needs .mp4, .webm or .avi";
      return res;
    }
    music = std::make_shared<media::MusicTrack>();
    try {
      music->Load(o.audio, container == media::Container::WebM);
    } catch (const std::exception& e) {
      res.error = e.what();
      return res;
    }
    music->fade = o.audioFade;
    music->loop = o.fit == RenderOptions::Fit::Loop;
    if (o.audioFadeEndMs >= 0) music->fadeEnd = o.audioFadeEndMs * music->Layout().rate / 1000;
  }

  show.SetFileIndex(0);
  show.LoadFolder(o.folder);  // throws when the folder cannot be read
  const int total = int(show.FileList().size());
  res.passedOver = PassedOverSummary(show.PassedOver());
  if (music && o.fit == RenderOptions::Fit::Audio) {
    // Every picture held alike, so that the last hold ends with the music; the transitions
    // keep their length.
    const int ticks = (100 + o.step - 1) / o.step;
    const double transitions = double(total) * ticks * o.delay;
    const double holds = music->Seconds() * 1000.0 - transitions;
    if (holds < total) {
      res.error = "the music (" + std::to_string(int(music->Seconds())) + " s) is too short for the " +
                  std::to_string(total) + " transitions (" + std::to_string(int(transitions / 1000)) + " s)";
      return res;
    }
    const double hold = holds / total;
    auto k = std::make_shared<int>(0);
    timer.NextInterval = [hold, k] {
      const int i = (*k)++;
      return uint32_t(std::llround((i + 1) * hold) - std::llround(i * hold));
    };
    music->fade = 0;  // the music ends by itself
    char buf[96];
    std::snprintf(buf, sizeof buf, "each picture held %.2f s to end with the music (%.1f s)", hold / 1000.0,
                  music->Seconds());
    res.fit = buf;
  }
  auto failedPicture = [&] { return o.strict && !host.warnings.empty(); };
  if (host.noPictures) {
    std::string exts;
    for (const std::string& e : picture::PictureExtensions()) exts += (exts.empty() ? "" : ", ") + e;
    res.error = o.folder + ": no pictures (" + exts + ")";
    if (!res.passedOver.empty()) res.error += "; " + res.passedOver;
    return res;
  }
  if (failedPicture()) {
    res.error = host.warnings.front();
    return res;
  }
  if (!show.HasPending()) {
    res.warnings = host.warnings;
    res.error = o.folder + ": none of the pictures could be read";
    return res;
  }

  // The first tick at once, then the recorder, so the video starts with the first frame of
  // the first transition.
  show.Tick();
  wnd.PaintPending();
  recorder::TScreenCam cam(wnd, clock, host);
  cam.Settings.FQuality = o.quality;
  cam.Settings.FKeyFrameEvery = o.keyint;
  cam.Settings.FRecordCursor = false;
  cam.Settings.WriteBehind = !reference;
  const int fps = o.fps > 0 ? o.fps : media::DefaultFps(container);
  cam.Settings.FPlaybackRate = fps;
  cam.Settings.FFrameInterval = 1000 / fps;
  cam.Settings.Output.container = container;
  cam.Settings.Output.muxer = o.muxer;
  cam.Settings.Output.crf = o.crf;
  cam.Settings.Output.preset = o.preset;
  cam.Settings.Output.padColor = o.color;
  cam.Settings.Music = music;
  host.cam = &cam;
  const uint64_t start = clock.Elapsed();
  cam.Start({0, 0, o.width, o.height}, o.output, wnd);
  if (show.Ended()) cam.Stop();

  // A picture's part of the show: its transition's steps, then its hold.
  const uint64_t perPicture = uint64_t((100 + o.step - 1) / o.step) * uint64_t(o.delay) + o.interval;
  int polls = 0;
  auto report = [&] {
    if (progress)
      progress({show.Shown(), total, clock.Elapsed() - start, perPicture * uint64_t(total), cam.FramesWritten()});
  };
  clock.RunUntil(
      [&] {
        if (++polls % 64 == 0) report();
        if (failedPicture()) cam.Stop();
        return !cam.Running() || (cancel && cancel->load());
      },
      0xFFFFFFFFu);
  if (cancel && cancel->load()) {
    res.cancelled = true;
    res.error = "interrupted";
  }
  cam.StopAndWait();
  host.cam = nullptr;
  player.Stop();
  report();

  res.warnings = host.warnings;
  res.pictures = show.Shown();
  res.frames = cam.FramesWritten();
  res.videoMs = clock.Elapsed() - start;
  // The size the codec works in: Microsoft Video 1 codes blocks of 4 x 4 pixels; H.264 and VP9
  // in 4:2:0 need even sides (the sink pads); GIF takes any size.
  if (container == media::Container::Avi) {
    res.width = (o.width + 3) & ~3;
    res.height = (o.height + 3) & ~3;
    res.sizeReason = "Microsoft Video 1 codes whole blocks of 4 x 4 pixels";
  } else if (container == media::Container::Gif) {
    res.width = o.width;
    res.height = o.height;
  } else {
    res.width = o.width + (o.width & 1);
    res.height = o.height + (o.height & 1);
    res.sizeReason = "its 4:2:0 colour needs even sides (padded)";
  }
  if (res.cancelled) return res;
  if (failedPicture()) {
    res.error = host.warnings.front();
    return res;
  }
  if (cam.Result() != 1) {
    res.error = host.recorderError.empty() ? std::string("recording failed") : host.recorderError;
    return res;
  }
  res.ok = true;
  return res;
}
