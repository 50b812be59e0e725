#include "app/render.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "app/framefade.h"
#include "app/recording.h"
#include "app/showcompose.h"
#include "app/showparts.h"
#include "app/showrig.h"
#include "app/tempoutput.h"
#include "platform/media/beats.h"
#include "platform/media/music.h"
#include "platform/picture/picture.h"
#include "platform/vfw/avirecording.h"
#include "recorder/parts.h"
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
  // A render loses no picture without a word.
  void PictureGone(const std::string& path, const std::string& error) override {
    PictureSkipped(path, error);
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

// The first 24 bytes of UTF-8 text, whole characters, then "…" when there is more.
std::string TextStart(const std::string& text) {
  if (text.size() <= 24) return text;
  size_t n = 24;
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "…";
}

// A part found the show other than planned (a picture that could not be read).
struct PartShifted {};

// A part of a render in parts: its run of frames, the transition it starts before, and where
// its packets go.
struct PartSpec {
  // The part starts in the hold before this transition, with the picture before it shown
  // (0: at the show's start).
  int transition = 0;
  int64_t first = 0, end = -1;  // frames [first, end); -1: to the show's end
  int entryLimit = INT_MAX;  // the entries after the part's last are left out
  recorder::PartOutput* out = nullptr;
  const media::VideoSink* file = nullptr;  // whose encoders code the part
  const ShowTimeline* timeline = nullptr;  // planned once for all parts (none: this one plans)
  bool lean = false;  // with the least memory it can: one picture decoded ahead, encoded in line
};

// One render: the show set up on a headless rig, its time planned, then filmed.
class ShowRender {
 public:
  ShowRender(const RenderOptions& o, const ShowInput& input, const std::atomic<bool>* cancel,
             const PartSpec* part = nullptr);
  // The steps in their order; each throws RenderError when the render cannot go on.
  void SetUp();
  void LoadMusic();
  void LoadPictures();
  // The timeline, from the show and the music alone (once; Plan does it when not done yet).
  void PlanTime();
  void Plan();
  void Film(const RenderProgressFn& progress);
  void Summarize(RenderResult& res);
  void Check();  // what went wrong while filming
  // What a render that stopped before filming tells beside its error.
  void SummarizeEarly(RenderResult& res, ErrorKind kind) const;
  bool Filmed() const { return cam_.has_value(); }
  // A render in parts: the part filmed (none: the whole show), what the file's sink is opened
  // with, and what the planning found.
  void SetPart(const PartSpec* part) { part_ = part; }
  void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  media::SinkSettings SinkSettings() const;
  const ShowTimeline& Timeline() const { return timeline_; }
  std::shared_ptr<media::MusicTrack> Music() const { return music_; }
  // The transitions this render started (a part's priming one not counted) and the entry of
  // the latest.
  int Started() const { return rig_->show.Shown() - (part_ && part_->transition > 0); }
  int ShowingIndex() const { return rig_->show.ShowingIndex(); }
  // Filmed and summarized: the player, its pictures and the recorder freed (the timeline and
  // the music stay).
  void Release() {
    host.cam = nullptr;
    cam_.reset();
    rig_.reset();
  }

  RenderHost host;

 private:
  bool Cancelled() const { return cancel_ && cancel_->load(); }
  bool FailedPicture() const { return o_.strict && !host.warnings.empty(); }
  void SetUpShow();
  void SetUpRecorder();
  void OnTransitionStarted();
  void Prime(int transition);

  const RenderOptions& o_;
  const ShowInput& input_;
  const std::atomic<bool>* cancel_;
  const PartSpec* part_;
  const bool whole_, reference_;
  const int frameWidth_;
  const media::Container container_;
  const int fps_;
  std::unique_ptr<ShowRig> rig_;  // none once released
  std::shared_ptr<media::MusicTrack> music_;
  ShowTimeline timeline_;
  bool timed_ = false;
  size_t holdsGiven_ = 0;  // the holds the timer has taken from the timeline
  FrameFade fade_;
  std::optional<recorder::TScreenCam> cam_;
  uint64_t filmStart_ = 0;
  struct Cuts {
    std::mutex m;
    std::set<int> entries;
  };
  std::shared_ptr<Cuts> cuts_ = std::make_shared<Cuts>();
};

bool ReferencePath(const RenderOptions& o) {
  // QIFENG_RENDER_PATH=reference selects the reference path from outside (tests, benchmarks).
  const char* path = std::getenv("QIFENG_RENDER_PATH");
  return o.reference || (path && std::string(path) == "reference");
}

ShowRender::ShowRender(const RenderOptions& o, const ShowInput& input,
                       const std::atomic<bool>* cancel, const PartSpec* part)
    : o_(o),
      input_(input),
      cancel_(cancel),
      part_(part),
      whole_(WholeFrame(o, input)),
      reference_(ReferencePath(o)),
      frameWidth_(whole_ && !o.frameWidthGiven ? 0 : o.frameWidth),
      container_(o.container ? *o.container
                             : media::ContainerOf(o.output).value_or(media::Container::Avi)),
      fps_(o.fps > 0 ? o.fps : media::DefaultFps(container_)),
      rig_(std::make_unique<ShowRig>(o.width, o.height, o.interval, host)),
      fade_(o.fadeInMs, o.fadeOutMs, fps_) {}

void ShowRender::SetUp() {
  player::TCustomSlidePlayer& p = rig_->player;
  p.SetStep(uint16_t(o_.step));
  p.SetDelay(uint16_t(o_.delay));
  p.SetExactTiming(o_.exactTiming);
  p.SetCenter(o_.center);
  p.SetStretch(o_.stretch);
  p.SetFrameWidth(frameWidth_);
  p.SetColor(o_.color);
  // A plain or blurred background: the frame line's surroundings and the first transition's
  // base are the colour.
  if (o_.background != compose::Background::Texture) p.SetBgMode(player::bmNone);
  // Only the recorder looks at the surface: frames are painted when it captures.
  p.SetDeferredPaint(true);
  p.SetBuildOnDemand(!reference_);
  if (o_.motion != compose::Motion::None) rig_->EnableMotion();
  rig_->OnTransitionStarted = [this] { OnTransitionStarted(); };
  SetUpShow();
}

void ShowRender::SetUpShow() {
  TSlideShow& show = rig_->show;
  show.Proportional = o_.proportional;
  if (whole_) {
    ShowLook look;
    look.whole = true;
    look.composition.options.background = o_.background;
    look.composition.options.resize = o_.resize;
    look.composition.options.center = o_.center;
    look.composition.options.stretch = o_.stretch;
    look.composition.options.proportional = o_.proportional;
    look.composition.options.color = o_.color;
    look.composition.width = std::max(1, o_.width - 2 * frameWidth_);
    look.composition.height = std::max(1, o_.height - 2 * frameWidth_);
    look.composition.motion = o_.motion;
    look.composition.amount = o_.motionAmount;
    look.composition.seed = o_.seed;
    look.composition.captionCut = [cuts = cuts_](int index) {
      std::lock_guard lk(cuts->m);
      cuts->entries.insert(index);
    };
    look.step = o_.step;
    look.delay = o_.delay;
    look.interval = o_.interval;
    look.captions = o_.captions;
    show.Preparer = [look, &show](int index, const std::string& path) {
      return PrepareEntry(look, show.Entry(index), index, path);
    };
  }
  // Decoding is the longest stage on large photos: a few at once keep the player fed.
  // In parts, the parts side by side decode on every core.
  if (!reference_)
    show.PrefetchDepth = part_ ? (part_->lean ? 1 : 2)
                               : std::clamp(int(std::thread::hardware_concurrency()) - 1, 2, 6);
  if (part_) show.EntryLimit = part_->entryLimit;
  // Under a memory limit the pictures decoded ahead hold at most a quarter of what decodes
  // may use, and there is a thread decoding ahead for every 128 MB of it.
  if (const int64_t budget = picture::DecodeMemoryBudget()) {
    show.PrefetchBytes = std::min(show.PrefetchBytes, size_t(budget / 4));
    show.PrefetchDepth = int(std::clamp<int64_t>(budget >> 27, 1, show.PrefetchDepth));
  }
  show.Styles = o_.effects;
  show.Order = o_.orderGiven || !o_.style ? o_.order : PlayOrder::Fixed;
  if (o_.style) show.StartAtStyle(*o_.style);
  show.Seed = o_.seed;
  show.Listing = {o_.sort, o_.recursive};
  // A picture larger than it will be shown is decoded at the size shown: fitted into the
  // player's view, or covering it where it is cropped, stretched or blurred to fill it.
  const int32_t viewW = o_.width - 2 * frameWidth_, viewH = o_.height - 2 * frameWidth_;
  if (viewW > 0 && viewH > 0 && (o_.proportional || o_.stretch || whole_)) {
    // Pan and zoom shows a picture up to 1 + amount times larger.
    const double grow = o_.motion != compose::Motion::None ? 1.0 + o_.motionAmount : 1.0;
    show.Decode.boundWidth = int32_t(viewW * grow + 0.5);
    show.Decode.boundHeight = int32_t(viewH * grow + 0.5);
    show.Decode.cover = (o_.stretch && !o_.proportional) ||
                        (whole_ && (o_.resize == compose::Resize::Cover ||
                                    o_.background == compose::Background::Blur));
  }
  show.Decode.cancel = cancel_;
}

void ShowRender::LoadMusic() {
  if (o_.audio.empty()) return;
  if (!media::TakesSound(container_))
    throw RenderError(ErrorKind::Usage, media::NoSoundMessage(container_));
  music_ = std::make_shared<media::MusicTrack>();
  try {
    music_->Load(o_.audio, container_ == media::Container::WebM, cancel_);
    // The fits need the music's length: read through once (kept as it is by --fit beats).
    if (o_.fit == Fit::Audio || o_.fit == Fit::Loop) music_->Length();
  } catch (const media::MusicCancelled&) {
    throw RenderError(ErrorKind::Cancelled, "interrupted");
  } catch (const std::exception& e) {
    throw RenderError(ErrorKind::Music, e.what());
  }
  // A fade to black takes the sound down with it.
  music_->fade = o_.fadeOutMs ? o_.fadeOutMs / 1000.0 : o_.audioFade;
  music_->loop = o_.fit == Fit::Loop;
  if (o_.audioFadeEndMs >= 0) music_->fadeEnd = o_.audioFadeEndMs * music_->Layout().rate / 1000;
}

void ShowRender::LoadPictures() {
  const int k = part_ ? part_->transition : 0;
  if (k > 0) {
    // The part's show starts with the picture before its first transition, as it came.
    rig_->clock.Advance(uint32_t(part_->timeline->StartMs(size_t(k - 1))));
    rig_->show.SetFileIndex(k - 1);
    rig_->show.LoadShow(input_);
    if (rig_->show.FileIndex() != k) throw PartShifted();
    if (Cancelled()) throw RenderError(ErrorKind::Cancelled, "interrupted");
    return;
  }
  rig_->show.SetFileIndex(0);
  rig_->show.LoadShow(input_);
  if (Cancelled())  // while the first picture was decoded
    throw RenderError(ErrorKind::Cancelled, "interrupted");
}

void ShowRender::PlanTime() {
  if (timed_) return;
  timed_ = true;
  SongTiming song;
  TimelineOptions t{o_.step, o_.delay, o_.interval, fps_, Fit::None, o_.beatsPerPicture};
  if (music_) {
    t.fit = o_.fit;
    try {
      if (o_.fit == Fit::Beats) {
        const media::Beats beats = media::FindBeats(*music_, cancel_);
        song.beats = beats.times;
        song.steady = beats.steady;
        song.bpm = beats.bpm;
        song.soundStart = beats.soundStart;
        song.soundEnd = beats.soundEnd;
      }
      // Only the fits read the song's length (the rest stream it as the video goes).
      if (o_.fit == Fit::Audio || o_.fit == Fit::Beats) song.seconds = music_->Seconds();
    } catch (const media::MusicCancelled&) {
      throw RenderError(ErrorKind::Cancelled, "interrupted");
    } catch (const std::exception& e) {
      throw RenderError(ErrorKind::Music, e.what());
    }
  }
  timeline_ = part_ && part_->timeline ? *part_->timeline : PlanTimeline(OwnHolds(input_), t, song);
  if (!timeline_.error.empty()) throw RenderError(ErrorKind::Music, timeline_.error);
  if (music_) {
    music_->skip = int64_t(std::llround(timeline_.musicSkip * music_->Layout().rate));
    if (!timeline_.musicFades) music_->fade = 0;
  }
}

void ShowRender::Plan() {
  PlanTime();
  // Fitted to the music, the timer takes its holds from the timeline; otherwise the show's own.
  if (timeline_.holdsFollowMusic)
    rig_->timer.NextInterval = [this] { return timeline_.HoldAt(holdsGiven_++); };
  // The video ends on the beat: the fade to black with it.
  if (timeline_.endMs >= 0) fade_.SetEnd(uint32_t(timeline_.endMs + 1));

  if (host.noPictures) {
    std::string exts;
    for (const std::string& e : picture::PictureExtensions())
      exts += (exts.empty() ? "" : ", ") + e;
    const std::string passed = PassedOverSummary(input_.passedOver);
    throw RenderError(ErrorKind::NoPictures, input_.given + ": no pictures (" + exts + ")" +
                                                 (passed.empty() ? "" : "; " + passed));
  }
  if (FailedPicture()) throw RenderError(ErrorKind::PicturesUnreadable, host.warnings.front());
  if (!rig_->show.HasPending())
    throw RenderError(ErrorKind::PicturesUnreadable,
                      input_.given + ": none of the pictures could be read");
}

void ShowRender::OnTransitionStarted() {
  // The hold after this transition, however it was decided.
  const ShowEntry* e = rig_->show.Entry(rig_->show.ShowingIndex());
  const uint32_t hold = timeline_.holdsFollowMusic ? timeline_.HoldAt(holdsGiven_)
                        : e && e->holdMs           ? *e->holdMs
                                                   : o_.interval;
  // The picture moves until the next transition takes over.
  if (TShowMotion* m = rig_->Motion()) m->SetSpan(timeline_.transitionMs + hold);
  // The fade to black ends with the show: the last picture's transition and hold. (A part
  // leaves the entries after its own out: the show's last is the list's.)
  const bool last =
      part_ ? rig_->show.ShowingIndex() + 1 >= int(input_.names.size()) : !rig_->show.HasPending();
  if (!last || timeline_.endMs >= 0) return;
  fade_.SetEnd(rig_->clock.Now() + timeline_.transitionMs + hold);
}

void ShowRender::Prime(int k) {
  // Transition k - 1 as it ends: its picture whole on the player, its hold counted from here.
  TSlideShow& show = rig_->show;
  player::TCustomSlidePlayer& p = rig_->player;
  holdsGiven_ = size_t(k - 1);
  show.SkipTransitions(k);
  p.SetManual(true);
  p.Execute();  // at the transition's start: the picture's motion starts with it
  rig_->clock.Advance(timeline_.transitionMs);
  p.SetProgress(100);
  p.Stop();  // the show's timer runs the hold from here
  p.SetManual(false);
}

media::SinkSettings ShowRender::SinkSettings() const {
  recorder::TRecordSettings r;
  r.FQuality = o_.quality;
  r.FKeyFrameEvery = o_.keyint;
  r.FPlaybackRate = fps_;
  r.Output.container = container_;
  r.Output.muxer = o_.muxer;
  r.Output.crf = o_.crf;
  r.Output.preset = o_.preset;
  r.Output.padColor = o_.color;
  r.Music = music_;
  return r.ForSink();
}

void ShowRender::SetUpRecorder() {
  recorder::TScreenCam& cam = cam_.emplace(rig_->window, rig_->clock, host);
  cam.Settings.FQuality = o_.quality;
  cam.Settings.FKeyFrameEvery = o_.keyint;
  cam.Settings.FRecordCursor = false;
  cam.Settings.WriteBehind = !reference_;
  cam.Settings.FPlaybackRate = fps_;
  cam.Settings.Output.container = container_;
  cam.Settings.Output.muxer = o_.muxer;
  cam.Settings.Output.crf = o_.crf;
  cam.Settings.Output.preset = o_.preset;
  cam.Settings.Output.padColor = o_.color;
  cam.Settings.Music = music_;
  if (part_) {
    // The part's frames go to the writer of the file, which lays the music under them.
    cam.Settings.Music = nullptr;
    cam.Settings.Origin = 0;
    cam.Settings.FirstPosition = part_->first;
    cam.Settings.EndPosition = part_->end;
    if (part_->lean) cam.Settings.WriteBehind = false;  // no frames queued for the encoder
    const PartSpec* part = part_;
    cam.Settings.SinkFactory = [part](const media::SinkSettings&) {
      return std::make_unique<recorder::PartSink>(part->file->NewEncoder(),
                                                  part->file->StreamHeader(), *part->out);
    };
  }
  if (fade_.Active())
    cam.OnCaptured = [this](uint32_t* px, int32_t w, int32_t h) {
      fade_.Apply(px, size_t(w) * size_t(h), rig_->clock.Now());
    };
  host.cam = &cam;
}

void ShowRender::Film(const RenderProgressFn& progress) {
  // The first tick at once, then the recorder, so the video starts with the first frame of
  // the first transition. A part starts at the end of the transition before its first.
  const int k = part_ ? part_->transition : 0;
  if (part_) rig_->show.EntryLimit = part_->entryLimit;
  if (k > 0) Prime(k);
  else rig_->show.Tick();
  rig_->window.PaintPending();
  SetUpRecorder();
  recorder::TScreenCam& cam = *cam_;
  fade_.SetStart(k > 0 ? 0 : rig_->clock.Now());
  filmStart_ = k > 0 ? 0 : rig_->clock.Elapsed();
  cam.Start({0, 0, o_.width, o_.height}, o_.output, rig_->window);
  qclock::TimerId stopTimer = 0;
  if (timeline_.endMs >= 0) {
    // The video ends on the beat, whether or not pictures are left.
    host.stopAt = true;
    const int64_t in = timeline_.endMs - int64_t(rig_->clock.Now());
    stopTimer = rig_->clock.SetGuiTimer(uint32_t(std::max<int64_t>(in, 1)), [&] {
      cam.Stop();
      // No transition starts that the video will not show (the summary counts them).
      rig_->timer.SetEnabled(false);
      rig_->clock.KillGuiTimer(stopTimer);
    });
  }
  if (rig_->show.Ended()) cam.Stop();
  const int total = int(rig_->show.FileList().size());
  const uint64_t expected = uint64_t(std::max<int64_t>(timeline_.EndMs(), 0));
  int polls = 0;
  auto report = [&] {
    if (progress)
      progress({rig_->show.Shown(), total, rig_->clock.Elapsed() - filmStart_, expected,
                cam.FramesWritten()});
  };
  rig_->clock.RunUntil(
      [&] {
        if (++polls % 64 == 0) report();
        if (FailedPicture()) cam.Stop();
        return !cam.Running() || Cancelled();
      },
      0xFFFFFFFFu);
  const bool cancelled = Cancelled();
  cam.StopAndWait();
  host.cam = nullptr;
  rig_->player.Stop();
  report();
  if (cancelled) throw RenderError(ErrorKind::Cancelled, "interrupted");
}

void ShowRender::Summarize(RenderResult& res) {
  res.passedOver = PassedOverSummary(input_.passedOver);
  res.fit = timeline_.fit;
  res.fitWarning = timeline_.fitWarning;
  res.warnings = host.warnings;
  res.notes = host.notes;
  if (!timeline_.holdWarning.empty()) res.notes.insert(res.notes.begin(), timeline_.holdWarning);
  {
    std::lock_guard lk(cuts_->m);
    for (int i : cuts_->entries) {
      const std::string& name = input_.names[size_t(i)];
      if (name.empty() && input_.show)  // a title card, named by its first words
        res.notes.push_back("the title \"" + TextStart(input_.show->entries[size_t(i)].title) +
                            "\" is too long for its card; it is cut short with \"…\"");
      else
        res.notes.push_back("the caption of " + EntryPath(input_.folder, name) +
                            " is too long for two lines; it is cut short with \"…\"");
    }
  }
  const TSlideShow& show = rig_->show;
  // Title cards are never skipped and come in the list's order: those up to the latest shown.
  if (input_.show)
    for (int i = 0; i <= show.ShowingIndex() && size_t(i) < input_.show->entries.size(); ++i)
      res.titles += input_.show->entries[size_t(i)].path.empty();
  res.pictures = show.Shown() - res.titles;
  if (!cam_) return;
  res.frames = cam_->FramesWritten();
  res.videoMs = rig_->clock.Elapsed() - filmStart_;
  const media::CodedSize coded = media::CodedSizeOf(container_, o_.width, o_.height);
  res.width = coded.width;
  res.height = coded.height;
  res.sizeReason = coded.reason;
}

void ShowRender::SummarizeEarly(RenderResult& res, ErrorKind kind) const {
  res.fitWarning = timeline_.fitWarning;
  // The pictures that could not be read (and, without pictures, those named as pictures that
  // are pipes or devices).
  if (kind == ErrorKind::PicturesUnreadable || kind == ErrorKind::NoPictures)
    res.warnings = host.warnings;
}

void ShowRender::Check() {
  if (FailedPicture()) throw RenderError(ErrorKind::PicturesUnreadable, host.warnings.front());
  if (cam_->Result() != 1)
    throw RenderError(WriteErrorKind(cam_->ErrorNumber()), host.recorderError.empty()
                                                               ? std::string("recording failed")
                                                               : host.recorderError);
}

}  // namespace

bool NeedsText(const RenderOptions& o, const ShowInput& in) {
  bool text = o.captions != RenderOptions::Captions::None;
  if (in.show)
    for (const ShowEntry& e : in.show->entries) text = text || HasText(&e);
  return text;
}

bool WholeFrame(const RenderOptions& o, const ShowInput& in) {
  return o.wholeFrame || o.background == compose::Background::Blur ||
         o.resize == compose::Resize::Cover || o.motion != compose::Motion::None ||
         NeedsText(o, in);
}

std::vector<std::optional<uint32_t>> OwnHolds(const ShowInput& in) {
  std::vector<std::optional<uint32_t>> holds(in.names.size());
  if (in.show)
    for (size_t i = 0; i < holds.size() && i < in.show->entries.size(); ++i)
      holds[i] = in.show->entries[i].holdMs;
  return holds;
}

namespace {

int Jobs(const RenderOptions& o) {
  if (o.jobs > 0) return o.jobs;
  return std::max(1, int(std::thread::hardware_concurrency()));
}

// What the machine has available for a new process (the kernel's estimate), or its free
// memory; 0 when unknown.
int64_t AvailableMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    if (kb >= 0) return int64_t(kb) * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? int64_t(pages) * size : 0;
}

// How many parts run side by side, and how lean each is.
struct PartsMemory {
  int jobs = 1;
  bool lean = false;  // even one part does not fit the budget as it is
};

// The parts side by side that fit in the budget: --max-memory, else half of what the machine
// has available (at least 1 GB), never more than a limit of the process leaves. Each part
// holds its player's bitmaps, the pictures decoded ahead, the frames on their way and its
// encoder's (libx264 at 4 threads and this look-ahead keeps some 50 frames of its own); the
// estimate, 60 frames a part for MP4 and WebM and 14 for AVI, is what was measured at
// 3840x2160 or a little more (more than at 1920x1080). Only the speed depends on it, never
// the file.
PartsMemory PlanMemory(const RenderOptions& o, int jobs, media::Container c) {
  const double frame = double(o.width) * double(o.height) * 4;
  // The process, and the first part's show (kept to the end).
  const double base = 200e6 + 4 * frame;
  const double part = frame * (c == media::Container::Avi ? 14 : 60) + 64e6;
  const int64_t limit = picture::DecodeMemoryBudget();
  double budget = o.maxMemory > 0 ? double(o.maxMemory)
                                  : std::max(double(AvailableMemory()) / 2, double(1 << 30));
  if (limit > 0) budget = std::min(budget, double(limit));
  PartsMemory m;
  m.jobs = std::clamp(int((budget - base) / part), 1, jobs);
  m.lean = base + part > budget;
  return m;
}

// Qt makes an image plug-in the first time a picture of its format is read; two threads that
// do so at once for one format make it twice, and the process's end frees it twice. So every
// plug-in is made here, on one thread, before a render decodes pictures side by side.
void LoadImagePlugins() {
  static std::once_flag once;
  std::call_once(once, [] {
    // (What the plug-ins say of an empty file is not the user's concern.)
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
      QBuffer none;
      none.open(QIODevice::ReadOnly);
      QImageReader reader(&none, format);
      reader.canRead();
    }
    qInstallMessageHandler(previous);
  });
}

// The flags that stop the planning and each part: the user's cancel stops them all (a watcher
// looks for it), a part's failure the parts after it, so the failure told is the first in the
// show's order.
class PartStops {
 public:
  explicit PartStops(const std::atomic<bool>* cancel)
      : cancel_(cancel), watch_([this] {
          while (watching_) {
            if (cancel_ && cancel_->load()) {
              plan = true;
              StopFrom(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~PartStops() {
    watching_ = false;
    watch_.join();
  }
  void Resize(size_t n) {
    std::lock_guard lk(m_);
    parts_.resize(n);
    if (cancel_ && cancel_->load()) StopAll();
  }
  void StopFrom(size_t from) {
    std::lock_guard lk(m_);
    for (size_t i = from; i < parts_.size(); ++i) parts_[i] = true;
  }
  std::atomic<bool>& operator[](size_t i) { return parts_[i]; }

  std::atomic<bool> plan{false};  // the planning, and the first part until it has its own

 private:
  void StopAll() {
    for (std::atomic<bool>& s : parts_) s = true;
  }
  const std::atomic<bool>* cancel_;
  std::atomic<bool> watching_{true};
  std::mutex m_;
  std::deque<std::atomic<bool>> parts_;
  std::thread watch_;  // last: it starts once the rest is made
};

// What a part did, for the summary of the whole.
struct PartDone {
  RenderResult res;
  int started = 0, showing = -1;
  std::optional<RenderError> error;
};

// The parts laid out: where each starts and ends on the timeline, and where it writes.
std::vector<PartSpec> PartSpecs(const std::vector<PartCut>& cuts,
                                std::deque<recorder::PartOutput>& outs, media::VideoSink* file,
                                const ShowTimeline& timeline, bool lean) {
  const size_t n = cuts.size();
  std::vector<PartSpec> plans(n);
  for (size_t i = 0; i < n; ++i) {
    PartSpec& p = plans[i];
    p.transition = cuts[i].transition;
    p.first = cuts[i].frame;
    p.end = i + 1 < n ? cuts[i + 1].frame : -1;
    p.entryLimit = i + 1 < n ? cuts[i + 1].transition : INT_MAX;
    p.out = &outs[i];
    p.file = file;
    p.timeline = &timeline;
    p.lean = lean;
  }
  return plans;
}

// Films part i on r (set up already when it is the planner) into d. Throws PartShifted when the
// part did not show what the timeline planned; other failures are d.error. Returns whether the
// part's frames are whole, and why not.
bool FilmPart(ShowRender& r, bool planner, size_t i, const std::vector<PartSpec>& plans,
              int transitions, const ShowTimeline& timeline, PartDone& d, std::string& why) {
  try {
    if (!planner) {
      r.SetUp();
      r.LoadPictures();
      r.Plan();
    }
    r.Film(nullptr);
    r.Summarize(d.res);
    r.Check();
    d.started = r.Started();
    d.showing = r.ShowingIndex();
    // The part must have shown its transitions, one entry each, and skipped none.
    const size_t n = plans.size();
    const int want = (i + 1 < n ? plans[i + 1].transition : transitions) - plans[i].transition;
    const bool beat = i + 1 == n && timeline.endMs >= 0;  // ends on a beat, not the show
    const bool planned = d.started == want && d.showing == plans[i].transition + want - 1;
    if (!d.res.warnings.empty() || (!planned && !beat)) throw PartShifted();
    return true;
  } catch (const PartShifted&) {
    throw;
  } catch (const RenderError& e) {
    // A part stopped for another's failure or the user's cancel says nothing itself.
    if (e.Kind() != ErrorKind::Cancelled) d.error = e;
    why = e.what();
  } catch (const std::bad_alloc&) {
    d.error = RenderError(ErrorKind::Failed, "not enough memory");
    why = d.error->what();
  } catch (const std::exception& e) {
    d.error = RenderError(ErrorKind::Failed, e.what());
    why = e.what();
  }
  return false;
}

// count threads running work, as many as can start; none started, work runs here.
std::vector<std::thread> StartWorkers(int count, const std::function<void()>& work) {
  std::vector<std::thread> workers;
  try {
    for (int j = 0; j < count; ++j) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // No room for another thread: the parts take turns on those that started, or on this one.
  }
  if (workers.empty()) work();
  return workers;
}

// The file the parts' packets go into, open; none (and res says why) when it cannot be.
std::unique_ptr<media::VideoSink> OpenPartsFile(media::SinkSettings settings,
                                                const RenderOptions& o, RenderResult& res) {
  settings.packetsOnly = true;
  std::unique_ptr<media::VideoSink> file = media::MakeSink(settings);
  const std::vector<uint8_t> sample = vfw::MakeDib(o.width, o.height, 32);
  if (file->Open(o.output, sample.data())) return file;
  file->Close();
  res.kind = WriteErrorKind(file->ErrorNumber());
  res.error = file->Error();
  return nullptr;
}

// The summary of the whole show from its parts', in order.
void MergeParts(RenderResult& res, const std::vector<PartDone>& done, const ShowInput& input) {
  res.passedOver = done[0].res.passedOver;
  res.fit = done[0].res.fit;
  res.fitWarning = done[0].res.fitWarning;
  std::set<std::string> notes;
  for (const PartDone& d : done) {
    res.warnings.insert(res.warnings.end(), d.res.warnings.begin(), d.res.warnings.end());
    for (const std::string& note : d.res.notes)
      if (notes.insert(note).second) res.notes.push_back(note);
    res.pictures += d.started;
  }
  const int showing = done.back().showing;
  if (input.show)
    for (int i = 0; i <= showing && size_t(i) < input.show->entries.size(); ++i)
      res.titles += input.show->entries[size_t(i)].path.empty();
  res.pictures -= res.titles;
  res.videoMs = done.back().res.videoMs;
  res.width = done[0].res.width;
  res.height = done[0].res.height;
  res.sizeReason = done[0].res.sizeReason;
}

// How the whole ended: the first failed part's error, else an interruption, else the file's
// (written false when writing or closing it failed; writerError what the writer said).
void SetOutcome(RenderResult& res, const std::vector<PartDone>& done,
                const std::atomic<bool>* cancel, bool written, media::VideoSink& file,
                const std::string& writerError) {
  const RenderError* error = nullptr;
  for (const PartDone& d : done)
    if (d.error && !error) error = &*d.error;
  if (error) {
    res.kind = error->Kind();
    res.error = error->what();
  } else if (cancel && cancel->load()) {
    res.kind = ErrorKind::Cancelled;
    res.error = "interrupted";
  } else if (!written) {
    res.kind = WriteErrorKind(file.ErrorNumber());
    res.error = writerError.empty() ? file.Error() : writerError;
  } else {
    res.kind = ErrorKind::None;
  }
}

// The show in parts side by side (PlanParts), each its own rig, player, recorder and encoder,
// their packets and the music written into one file in order. Sets fallback (and renders
// nothing more) when a part finds the show not as planned (a picture that could not be read
// moves the rest): the show is then rendered whole.
RenderResult RenderInParts(const RenderOptions& o, const ShowInput& input,
                           const RenderProgressFn& progress, const std::atomic<bool>* cancel,
                           bool& fallback) {
  RenderResult res;
  fallback = false;
  PartStops stops(cancel);

  const media::Container container =
      o.container ? *o.container : media::ContainerOf(o.output).value_or(media::Container::Avi);
  const PartsMemory memory = PlanMemory(o, Jobs(o), container);
  PartSpec first;
  first.lean = memory.lean;
  // Lean, the encoder's memory is not rounded up to huge pages (libx264 asks for them).
  struct SmallPages {
    const bool set;
    explicit SmallPages(bool lean) : set(lean && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) == 0) {}
    ~SmallPages() {
      if (set) prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    }
  } smallPages(memory.lean);
  ShowRender planner(o, input, &stops.plan, &first);
  try {
    planner.SetUp();
    planner.LoadMusic();
    planner.PlanTime();
  } catch (const RenderError& e) {
    planner.SummarizeEarly(res, e.Kind());
    res.kind = e.Kind();
    res.error = e.what();
    return res;
  }
  // The first part's pictures: loaded while the other parts start (found wanting, the show
  // stops with the error a render in one piece gives).
  std::optional<RenderError> early;
  auto loadFirst = [&] {
    try {
      planner.LoadPictures();
      planner.Plan();
      return true;
    } catch (const RenderError& e) {
      early = e;
      return false;
    }
  };
  auto earlyResult = [&] {
    planner.SummarizeEarly(res, early->Kind());
    res.kind = early->Kind();
    res.error = early->what();
    return res;
  };
  const ShowTimeline& timeline = planner.Timeline();
  const media::SinkSettings settings = planner.SinkSettings();
  const int transitions = int(input.names.size());
  const std::vector<PartCut> cuts = PlanParts(
      timeline, transitions, settings.container == media::Container::Avi ? o.keyint : 1, kPartMs);
  const size_t n = cuts.size();
  if (n == 1 && !loadFirst()) return earlyResult();

  media::SinkSettings fileSettings = settings;
  // Parts side by side keep the cores busy: a look-ahead thread of each encoder's own would
  // only hold more frames.
  fileSettings.lookaheadInLine = true;
  const std::unique_ptr<media::VideoSink> file = OpenPartsFile(fileSettings, o, res);
  if (!file) {
    // What loading the pictures finds is told before what the file's opening did.
    if (n > 1 && !loadFirst()) return earlyResult();
    return res;
  }
  std::deque<recorder::PartOutput> outs(n);
  const std::vector<PartSpec> plans = PartSpecs(cuts, outs, file.get(), timeline, memory.lean);
  stops.Resize(n);
  first = plans[0];
  first.timeline = nullptr;

  std::vector<PartDone> done(n);
  std::atomic<size_t> next{0}, writing{0};
  const int jobs = memory.jobs;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < n;) {
      // No further ahead of the writer than the workers keep busy, so memory stays flat.
      while (i > writing + size_t(2 * jobs) && !stops[i])
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      bool ok = false;
      std::string why = "stopped";
      if (!stops[i]) {
        std::optional<ShowRender> own;
        ShowRender& r = i == 0 ? planner : own.emplace(o, input, &stops[i], &plans[i]);
        if (i == 0) planner.SetCancel(&stops[0]);
        try {
          if (i == 0 && n > 1 && !loadFirst()) {
            stops.StopFrom(1);
            why = early->what();
          } else {
            ok = FilmPart(r, i == 0, i, plans, transitions, timeline, done[i], why);
          }
        } catch (const PartShifted&) {
          fallback = true;
          stops.StopFrom(0);
          why = "the show moved";
        }
        if (done[i].error) stops.StopFrom(i + 1);
        if (i == 0) planner.Release();  // its memory to the parts after it
      }
      outs[i].End(ok, why);
      // What the part freed goes back to the system, not kept for the next part in heaps
      // its threads may not take again.
      ReturnFreedMemory();
    }
  };
  std::vector<std::thread> workers = StartWorkers(std::min<int>(jobs, int(n)), work);

  recorder::PartWriter writer(*file, planner.Music().get(), timeline.fps);
  const int total = int(input.names.size());
  const uint64_t expected = uint64_t(std::max<int64_t>(timeline.EndMs(), 0));
  auto report = [&] {
    if (!progress) return;
    const int64_t frames = writer.Written();
    int shown = 0;
    for (size_t i = 0; i < n && i < writing; ++i) shown += done[i].started;
    progress({shown, total, uint64_t(timeline.FrameMs(frames)), expected, frames});
  };
  const bool written = writer.Write(
      int(n),
      [&](int i) -> recorder::PartOutput& {
        writing = size_t(i);
        return outs[size_t(i)];
      },
      report);
  if (!written) stops.StopFrom(0);
  for (std::thread& t : workers) t.join();
  writing = n;
  const bool closed = file->Close();
  if (early) return earlyResult();
  if (fallback) return res;
  report();

  MergeParts(res, done, input);
  res.frames = int(writer.Written());
  SetOutcome(res, done, cancel, written && closed, *file, writer.Error());
  return res;
}

}  // namespace

RenderResult RenderShow(const RenderOptions& o, const ShowInput& input,
                        const RenderProgressFn& progress, const std::atomic<bool>* cancel) {
  // In parts side by side, but for GIF (one palette for the whole video) and the reference
  // path (the plain way, for comparing).
  const media::Container c =
      o.container ? *o.container : media::ContainerOf(o.output).value_or(media::Container::Avi);
  LoadImagePlugins();
  if (c != media::Container::Gif && !ReferencePath(o)) {
    bool fallback = false;
    RenderResult res = RenderInParts(o, input, progress, cancel, fallback);
    if (!fallback) return res;
  }
  RenderResult res;
  ShowRender r(o, input, cancel);
  try {
    r.SetUp();
    r.LoadMusic();
    r.LoadPictures();
    r.Plan();
    r.Film(progress);
    r.Summarize(res);
    r.Check();
    res.kind = ErrorKind::None;
  } catch (const RenderError& e) {
    if (r.Filmed()) r.Summarize(res);
    else r.SummarizeEarly(res, e.Kind());
    res.kind = e.Kind();
    res.error = e.what();
  }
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
    // A failed or interrupted render never leaves a half file under the user's name, and
    // never replaces what it reads: the pictures, the show file, the songs.
    std::vector<std::string> inputs = input.inputs;
    inputs.insert(inputs.end(), options.audio.begin(), options.audio.end());
    TempOutput tmp(options.output, inputs);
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
  } catch (const std::system_error& e) {  // a thread that could not be started
    r.kind = ErrorKind::Failed;
    r.error = std::string("not enough memory to start the render's threads (") + e.what() + ")";
  } catch (const std::exception& e) {
    r.kind = ErrorKind::Failed;
    r.error = e.what();
  }
  if (!r.ok() && cancel && cancel->load()) r.kind = ErrorKind::Cancelled;
  return r;
}

}  // namespace app
