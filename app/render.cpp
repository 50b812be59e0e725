#include "app/render.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/showcompose.h"
#include "app/showsetup.h"
#include "app/tempoutput.h"
#include "platform/clock/virtualclock.h"
#include "platform/gdi/random.h"
#include "platform/media/beats.h"
#include "platform/picture/picture.h"
#include "player/headless.h"
#include "recorder/screencam.h"

namespace app {

namespace {

class RenderHost : public TSlideShowHost, public recorder::TRecorderUi {
 public:
  void WarnNoPictures(const std::string&) override { noPictures = true; }
  void EndOfShow() override {
    ended = true;
    if (cam && !stopAt) cam->Stop();
  }
  bool stopAt = false;  // the recording ends at a time of its own, not with the show
  void PictureSkipped(const std::string& path, const std::string& error) override {
    (void)path;
    warnings.push_back(error);
  }
  void PictureNote(const std::string&, const std::string& note) override { notes.push_back(note); }
  void Message(const std::string& text, const std::string&, recorder::MsgIcon) override {
    // One line: the recorder's second line (the file and the reason) joined to its first.
    if (!recorderError.empty()) return;
    recorderError = text;
    for (size_t at; (at = recorderError.find('\n')) != std::string::npos;)
      recorderError.replace(at, 1, ": ");
  }

  recorder::TScreenCam* cam = nullptr;
  bool noPictures = false, ended = false;
  std::vector<std::string> warnings, notes;
  std::string recorderError;
};

}  // namespace

std::string CaptionOf(const std::string& path, RenderOptions::Captions mode) {
  if (mode == RenderOptions::Captions::Name) return std::filesystem::path(path).stem().string();
  if (mode == RenderOptions::Captions::Date) {
    const std::optional<picture::DateTaken> d = picture::ReadDateTaken(path);
    if (!d) return {};
    return QLocale::system()
        .toString(QDate(d->year, d->month, d->day), QLocale::ShortFormat)
        .toStdString();
  }
  return {};
}

std::string EntryCaption(const ShowEntry* e, const std::string& path,
                         RenderOptions::Captions mode) {
  if (e && e->caption) return *e->caption;
  if (path.empty()) return {};
  if (e && e->captionFrom == CaptionFrom::Name)
    return CaptionOf(path, RenderOptions::Captions::Name);
  if (e && e->captionFrom == CaptionFrom::Date)
    return CaptionOf(path, RenderOptions::Captions::Date);
  return CaptionOf(path, mode);
}

bool NeedsText(const RenderOptions& o, const ShowInput& in) {
  bool text = o.captions != RenderOptions::Captions::None;
  if (in.show)
    for (const ShowEntry& e : in.show->entries)
      text = text || !e.title.empty() || (e.caption && !e.caption->empty()) ||
             (!e.caption && e.captionFrom != CaptionFrom::None);
  return text;
}

bool WholeFrame(const RenderOptions& o, const ShowInput& in) {
  return o.wholeFrame || o.background == compose::Background::Blur ||
         o.resize == compose::Resize::Cover || o.motion != compose::Motion::None ||
         NeedsText(o, in);
}

RenderResult RenderShow(const RenderOptions& o, const ShowInput& input,
                        const RenderProgressFn& progress, const std::atomic<bool>* cancel) {
  RenderResult res;
  auto fail = [&res](ErrorKind kind, const std::string& message) {
    res.kind = kind;
    res.error = message;
    return res;
  };
  qclock::VirtualClock clock;
  player::HeadlessWindow wnd(clock, o.width, o.height);
  player::TCustomSlidePlayer player(wnd, clock);
  ConfigurePlayerLikeMainWindow(player);
  player.SetStep(uint16_t(o.step));
  player.SetDelay(uint16_t(o.delay));
  player.SetExactTiming(o.exactTiming);
  player.SetCenter(o.center);
  player.SetStretch(o.stretch);
  const bool whole = WholeFrame(o, input);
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
  const std::vector<ShowEntry>* entries = input.show ? &input.show->entries : nullptr;
  auto holdOf = [&](int i) -> uint32_t {
    return entries && i >= 0 && size_t(i) < entries->size() && (*entries)[size_t(i)].holdMs
               ? *(*entries)[size_t(i)].holdMs
               : o.interval;
  };
  const uint32_t transitionMs = uint32_t((100 + o.step - 1) / o.step) * uint32_t(o.delay);
  // The fade to black ends with the show: the last picture's transition and hold.
  std::atomic<uint32_t> fadeEnd{0xFFFFFFFFu};
  int started = -1;
  player.OnStart = [&](player::TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
    if (motion) motion->Started();
    started = show.FileIndex() - 1;  // the entry loaded for this transition
    show.TransitionStarted();
    if (!show.HasPending()) fadeEnd = clock.Now() + transitionMs + holdOf(started);
  };
  player.OnStop = [&](player::TCustomSlidePlayer&) { show.TransitionStopped(); };
  show.StyleCount = effects::kEffectCount;
  show.Proportional = o.proportional;
  // Captions cut short, by entry, as the decoding threads find them.
  struct Cuts {
    std::mutex m;
    std::map<int, std::string> paths;
  };
  auto cuts = std::make_shared<Cuts>();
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
    show.Preparer = [c, entries, &o, &holdOf, cuts](int index, const std::string& path) {
      ShowComposition ci = c;
      ci.durationMs = MotionDuration(o.step, o.delay, holdOf(index));
      std::string caption, title;
      const ShowEntry* e = entries && index >= 0 && size_t(index) < entries->size()
                               ? &(*entries)[size_t(index)]
                               : nullptr;
      if (e) title = e->title;
      caption = EntryCaption(e, path, o.captions);
      ci.captionCut = [cuts, path](int i) {
        std::lock_guard lk(cuts->m);
        cuts->paths[i] = path;
      };
      return ComposeFor(ci, index, caption, title);
    };
  }
  // Decoding is the longest stage on large photos: a few at once keep the player fed.
  if (!reference)
    show.PrefetchDepth = std::clamp(int(std::thread::hardware_concurrency()) - 1, 2, 6);
  if (entries) {
    show.HoldFor = holdOf;
    show.EffectFor = [entries](int i) {
      if (i < 0 || size_t(i) >= entries->size()) return -1;
      const ShowEntry& e = (*entries)[size_t(i)];
      return e.randomEffect ? kRandomEffect : e.style ? *e.style : -1;
    };
  }
  show.Styles = o.effects;
  show.Order = o.orderGiven || !o.style ? o.order : PlayOrder::Fixed;
  if (o.style) show.StartAtStyle(*o.style);
  show.Seed = o.seed;
  show.Listing.sort = o.sort;
  show.Listing.recursive = o.recursive;
  // A picture larger than it will be shown is decoded at the size shown: fitted into the
  // player's view, or covering it where it is cropped, stretched or blurred to fill it.
  const int32_t viewW = o.width - 2 * frameWidth, viewH = o.height - 2 * frameWidth;
  if (viewW > 0 && viewH > 0 && (o.proportional || o.stretch || whole)) {
    // Pan and zoom shows a picture up to 1 + amount times larger.
    const double grow = o.motion != compose::Motion::None ? 1.0 + o.motionAmount : 1.0;
    show.Decode.boundWidth = int32_t(viewW * grow + 0.5);
    show.Decode.boundHeight = int32_t(viewH * grow + 0.5);
    show.Decode.cover =
        (o.stretch && !o.proportional) || (whole && (o.resize == compose::Resize::Cover ||
                                                     o.background == compose::Background::Blur));
  }
  show.Decode.cancel = cancel;

  const media::Container container =
      o.container ? *o.container : media::ContainerOf(o.output).value_or(media::Container::Avi);
  const int fps = o.fps > 0 ? o.fps : media::DefaultFps(container);
  std::shared_ptr<media::MusicTrack> music;
  if (!o.audio.empty()) {
    if (container == media::Container::Gif)
      return fail(ErrorKind::Usage, "a GIF file has no sound; --audio needs .mp4, .webm or .avi");
    music = std::make_shared<media::MusicTrack>();
    try {
      music->Load(o.audio, container == media::Container::WebM, cancel);
      // The fits need the music's length: read through once (kept as it is by --fit beats).
      if (o.fit == RenderOptions::Fit::Audio || o.fit == RenderOptions::Fit::Loop) music->Length();
    } catch (const media::MusicCancelled&) {
      return fail(ErrorKind::Cancelled, "interrupted");
    } catch (const std::exception& e) {
      return fail(ErrorKind::Music, e.what());
    }
    music->fade = o.audioFade;
    // A fade to black takes the sound down with it.
    if (o.fadeOutMs) music->fade = o.fadeOutMs / 1000.0;
    music->loop = o.fit == RenderOptions::Fit::Loop;
    if (o.audioFadeEndMs >= 0) music->fadeEnd = o.audioFadeEndMs * music->Layout().rate / 1000;
  }

  show.SetFileIndex(0);
  show.LoadShow(input);
  if (cancel && cancel->load())  // while the first picture was decoded
    return fail(ErrorKind::Cancelled, "interrupted");
  const int total = int(show.FileList().size());
  res.passedOver = PassedOverSummary(show.PassedOver());
  // --fit beats: each transition's first changed frame on the frame nearest a beat.
  int64_t stopAtMs = -1;  // where the video ends, when the beats end it
  bool fitAudio = music && o.fit == RenderOptions::Fit::Audio;
  if (music && o.fit == RenderOptions::Fit::Beats) {
    media::Beats beats;
    try {
      beats = media::FindBeats(*music, cancel);
    } catch (const media::MusicCancelled&) {
      return fail(ErrorKind::Cancelled, "interrupted");
    } catch (const std::exception& e) {
      return fail(ErrorKind::Music, e.what());
    }
    if (!beats.steady || beats.times.size() < 2) {
      res.fitWarning =
          "no steady beat found in the music; the show is fitted to its length instead (--fit "
          "audio)";
      fitAudio = true;
    } else {
      const int ticks = (100 + o.step - 1) / o.step;
      const int64_t T = int64_t(ticks) * o.delay;
      const std::vector<double>& b = beats.times;
      // The video starts one frame before the first beat, so that the first transition's
      // first step (a delay after its start) lands on it; silence before it is skipped.
      const double skip = std::max(0.0, b[0] - 1.0 / fps);
      music->skip = int64_t(std::llround(skip * music->Layout().rate));
      auto frameOf = [&](double beat) {
        return int64_t(std::ceil((beat - skip) * fps - 0.5));
      };  // nearest, ties earlier
      auto gridMs = [&](int64_t f) { return f * 1000 / fps; };
      // The transition to start at beat j: its first step (delay ms later) 1 ms before the
      // capture of the beat's frame.
      auto startMs = [&](size_t j) {
        return j == 0 ? int64_t(0) : gridMs(frameOf(b[j])) - 1 - o.delay;
      };
      const double want = double(T + o.interval) / 1000.0;
      std::vector<size_t> at{0};
      while (int(at.size()) < total + 1) {
        const size_t j = at.back();
        size_t best = 0;
        for (size_t k = j + size_t(o.beatsPerPicture); k < b.size(); ++k) {
          if (startMs(k) - startMs(j) - T < 1) continue;
          if (!best || std::abs((b[k] - b[j]) - want) < std::abs((b[best] - b[j]) - want)) best = k;
          if (b[k] - b[j] > want + 60.0) break;
        }
        if (!best) break;
        at.push_back(best);
      }
      const int placed = int(at.size()) - 1;
      if (placed < 1) {
        res.fitWarning =
            "the beats found leave no room for a picture; the show is fitted to the music's length "
            "instead (--fit audio)";
        fitAudio = true;
      } else {
        std::vector<uint32_t> holds;
        for (int k = 0; k < placed; ++k)
          holds.push_back(uint32_t(startMs(at[size_t(k) + 1]) - startMs(at[size_t(k)]) - T));
        auto k = std::make_shared<size_t>(0);
        timer.NextInterval = [holds, k] {
          const size_t i = std::min((*k)++, holds.size() - 1);
          return holds[i];
        };
        stopAtMs = gridMs(frameOf(b[at.back()])) - 1;
        char buf[160];
        std::snprintf(buf, sizeof buf, "tempo %.0f bpm, %d of %d pictures placed on the beat%s",
                      beats.bpm, placed, total, placed < total ? " (the music ends first)" : "");
        res.fit = buf;
      }
    }
  }
  if (fitAudio) {
    // Every picture held alike, so that the last hold ends with the music; the transitions
    // keep their length.
    const int ticks = (100 + o.step - 1) / o.step;
    const double transitions = double(total) * ticks * o.delay;
    const double holds = music->Seconds() * 1000.0 - transitions;
    if (holds < total)
      return fail(ErrorKind::Music, "the music (" + std::to_string(int(music->Seconds())) +
                                        " s) is too short for the " + std::to_string(total) +
                                        " transitions (" + std::to_string(int(transitions / 1000)) +
                                        " s)");
    const double hold = holds / total;
    auto k = std::make_shared<int>(0);
    timer.NextInterval = [hold, k] {
      const int i = (*k)++;
      return uint32_t(std::llround((i + 1) * hold) - std::llround(i * hold));
    };
    music->fade = 0;  // the music ends by itself
    char buf[96];
    std::snprintf(buf, sizeof buf, "each picture held %.2f s to end with the music (%.1f s)",
                  hold / 1000.0, music->Seconds());
    res.fit = buf;
  }
  auto failedPicture = [&] { return o.strict && !host.warnings.empty(); };
  if (host.noPictures) {
    res.warnings = host.warnings;  // the pictures by name only: pipes, devices
    std::string exts;
    for (const std::string& e : picture::PictureExtensions())
      exts += (exts.empty() ? "" : ", ") + e;
    return fail(ErrorKind::NoPictures, input.given + ": no pictures (" + exts + ")" +
                                           (res.passedOver.empty() ? "" : "; " + res.passedOver));
  }
  if (failedPicture()) return fail(ErrorKind::PicturesUnreadable, host.warnings.front());
  if (!show.HasPending()) {
    res.warnings = host.warnings;
    return fail(ErrorKind::PicturesUnreadable,
                input.given + ": none of the pictures could be read");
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
  cam.Settings.FPlaybackRate = fps;
  cam.Settings.FFrameInterval = 1000 / fps;
  cam.Settings.Output.container = container;
  cam.Settings.Output.muxer = o.muxer;
  cam.Settings.Output.crf = o.crf;
  cam.Settings.Output.preset = o.preset;
  cam.Settings.Output.padColor = o.color;
  cam.Settings.Music = music;
  host.cam = &cam;
  const uint32_t t0 = clock.Now();
  if (o.fadeInMs || o.fadeOutMs)
    cam.OnCaptured = [&, t0](uint32_t* px, int32_t w, int32_t h) {
      // The last frame is filmed up to one frame before the show ends: the fade is black by then.
      const uint32_t now = clock.Now(), last = fadeEnd,
                     end = last == 0xFFFFFFFFu ? last : last - uint32_t(1000 / fps);
      double k = 1;
      if (o.fadeInMs) k = std::min(k, double(now - t0) / o.fadeInMs);
      if (o.fadeOutMs && end != 0xFFFFFFFFu)
        k = std::min(k, int32_t(end - now) <= 0 ? 0.0 : double(end - now) / o.fadeOutMs);
      if (k >= 1) return;
      const uint32_t f = uint32_t(std::max(0.0, k) * 256);
      for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
        const uint32_t v = px[i];
        px[i] = ((((v & 0xFF00FF) * f) >> 8) & 0xFF00FF) | ((((v & 0xFF00) * f) >> 8) & 0xFF00);
      }
    };
  const uint64_t start = clock.Elapsed();
  cam.Start({0, 0, o.width, o.height}, o.output, wnd);
  qclock::TimerId stopTimer = 0;
  if (stopAtMs >= 0) {
    // The video ends on the beat, whether or not pictures are left.
    host.stopAt = true;
    stopTimer = clock.SetGuiTimer(uint32_t(std::max<int64_t>(stopAtMs, 1)), [&] {
      cam.Stop();
      clock.KillGuiTimer(stopTimer);
    });
  }
  if (show.Ended()) cam.Stop();

  // A picture's part of the show: its transition's steps, then its hold.
  const uint64_t perPicture =
      uint64_t((100 + o.step - 1) / o.step) * uint64_t(o.delay) + o.interval;
  int polls = 0;
  auto report = [&] {
    if (progress)
      progress({show.Shown(), total, clock.Elapsed() - start, perPicture * uint64_t(total),
                cam.FramesWritten()});
  };
  clock.RunUntil(
      [&] {
        if (++polls % 64 == 0) report();
        if (failedPicture()) cam.Stop();
        return !cam.Running() || (cancel && cancel->load());
      },
      0xFFFFFFFFu);
  const bool cancelled = cancel && cancel->load();
  cam.StopAndWait();
  host.cam = nullptr;
  player.Stop();
  report();

  res.warnings = host.warnings;
  res.notes = host.notes;
  {
    std::lock_guard lk(cuts->m);
    for (const auto& [i, path] : cuts->paths)
      res.notes.push_back("the caption of " + path +
                          " is too long for two lines; it is cut short with \"…\"");
  }
  res.pictures = show.Shown();
  // Title cards are never skipped and come in the list's order: those up to the latest shown.
  if (entries)
    for (int i = 0; i <= show.ShowingIndex() && size_t(i) < entries->size(); ++i)
      res.titles += (*entries)[size_t(i)].path.empty();
  res.pictures -= res.titles;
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
  if (cancelled) return fail(ErrorKind::Cancelled, "interrupted");
  if (failedPicture()) return fail(ErrorKind::PicturesUnreadable, host.warnings.front());
  if (cam.Result() != 1)
    return fail(WriteErrorKind(cam.ErrorNumber()),
                host.recorderError.empty() ? std::string("recording failed") : host.recorderError);
  res.kind = ErrorKind::None;
  return res;
}

namespace {

// Qt's fonts need a GUI application; the offscreen platform gives one without a display.
std::unique_ptr<QGuiApplication> TextSupport(bool needed) {
  if (!needed || QCoreApplication::instance()) return nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "qifeng";
  static char* argv[] = {name, nullptr};
  // Qt's note that it made a runtime folder of its own is not the user's concern.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  qInstallMessageHandler(previous);
  return app;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
}

}  // namespace

RenderResult RenderToFile(const RenderOptions& options, const RenderProgressFn& progress,
                          const std::atomic<bool>* cancel) {
  RenderResult r;
  try {
    const ShowInput input = options.held
                                ? HeldShow(options.held, options.folder)
                                : ResolveShow(options.folder, {options.sort, options.recursive});
    // A failed or interrupted render never leaves a half file under the user's name.
    TempOutput tmp(options.output, input.inputs);
    RenderOptions o = options;
    o.output = tmp.OpenPath();
    {
      const std::unique_ptr<QGuiApplication> gui = TextSupport(NeedsText(o, input));
      r = RenderShow(o, input, progress, cancel);
    }
    // The writers know the file by the temporary's name; the user knows it by the output's.
    ReplaceAll(r.error, o.output, options.output);
    if (r.ok()) tmp.Commit();
    else tmp.Discard();
  } catch (const RenderError& e) {
    r.kind = e.Kind();
    r.error = e.what();
  } catch (const std::bad_alloc&) {
    r.kind = ErrorKind::Failed;
    r.error = "not enough memory";
  } catch (const std::exception& e) {
    r.kind = ErrorKind::Failed;
    r.error = e.what();
  }
  if (!r.ok() && cancel && cancel->load()) r.kind = ErrorKind::Cancelled;
  return r;
}

}  // namespace app
