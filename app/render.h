// A slideshow filmed without a window: the real slideshow, player and recorder on a virtual
// clock, so the file is the one a perfect real-time recording would give, made as fast as
// the machine allows.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/showcompose.h"
#include "app/showfile.h"
#include "app/showinput.h"
#include "app/slideshow.h"
#include "app/timeline.h"
#include "compose/compose.h"
#include "compose/panzoom.h"

#include "platform/media/sink.h"

namespace app {

struct RenderOptions {
  std::string folder;  // the folder or show file (ResolveShow)
  // A show held in memory (the window's storyboard), played in place of reading folder.
  std::shared_ptr<const ShowFile> held;
  std::string output;  // the video file (RenderShow writes this very name)
  int32_t width = 1280, height = 720;
  PlayOrder order = PlayOrder::Sequential;
  std::optional<int> style;  // 0..172: fixed order unless an order is given
  bool orderGiven = false;
  int step = 5;
  int delay = 30;
  bool exactTiming = false;
  uint32_t interval = 1000;
  bool center = true, stretch = false, proportional = true;
  int frameWidth = 1;
  uint32_t color = 0x000000;
  uint32_t seed = 1;
  int quality = int(media::kDefaultQuality);
  int keyint = int(media::kDefaultKeyFrameEvery);
  bool strict = false;  // an undecodable picture is an error, not a warning
  // The reference path: every frame built as its step comes, one picture decoded ahead, the
  // encoder in line. The same bytes as the default, more slowly; tests compare the two.
  bool reference = false;

  // Output formats, frame rate and codecs.
  std::optional<media::Container> container;  // none: by output's extension (AVI for others)
  std::string muxer;  // none: the container's own (media::MuxerOf)
  int fps = 0;  // frames a second; 0: the format's default
  int crf = -1;  // H.264 / VP9 quality; -1: media::DefaultCrf
  std::string preset = "medium";  // libx264's speed preset
  // Parts of the show rendered side by side; 0: as many as the machine has cores. Only the
  // speed depends on it: the file is the same.
  int jobs = 0;
  // The memory the parts side by side may take, in bytes; 0: half of what the machine has
  // available as the render starts. A limit of the process caps it too. Speed only, never
  // the file.
  int64_t maxMemory = 0;

  // Music.
  std::vector<std::string> audio;  // songs, one after another, under the show
  using Fit = app::Fit;
  Fit fit = Fit::None;
  double audioFade = 2.0;  // seconds of fade-out that end with the video
  int beatsPerPicture = 4;  // --fit beats: the fewest beats a picture is shown for
  // Where the music's fade-out reaches silence, in ms of the video; -1: at the video's end
  // (so a picture fade-out of the same length ends with it).
  int64_t audioFadeEndMs = -1;

  // Picture formats, order and listing.
  SortOrder sort = SortOrder::Name;
  bool recursive = false;

  // Composition: whole frame, background, resize, motion, captions, titles, fades.
  // Each picture composed into a frame of the player's size first, so every transition goes
  // from the old picture to the new. The blur background and cover need it and turn it on.
  bool wholeFrame = false;
  compose::Background background = compose::Background::Texture;
  compose::Resize resize = compose::Resize::Contain;
  bool frameWidthGiven = false;  // whole-frame frames have no frame line unless asked
  // Pan and zoom through each picture's time on screen (needs whole frames, turns them on).
  compose::Motion motion = compose::Motion::None;
  double motionAmount = 0.10;
  // Captions for every picture (a show file's caption= wins); the effects the order chooses
  // from; fades from and to black.
  using Captions = CaptionSource;
  Captions captions = Captions::None;
  std::vector<int> effects;
  uint32_t fadeInMs = 0, fadeOutMs = 0;
};

// Whether the show draws text (captions, title cards): a QGuiApplication must exist then.
bool NeedsText(const RenderOptions& o, const ShowInput& in);

// Whether the pictures are composed into whole frames (asked, or needed by the options).
bool WholeFrame(const RenderOptions& o, const ShowInput& in);

// The hold each entry asks for itself (a show file's hold=), none where the interval holds: the
// entries' part of the show's timeline (PlanTimeline).
std::vector<std::optional<uint32_t>> OwnHolds(const ShowInput& in);

struct RenderProgress {
  int shown = 0, total = 0;  // pictures whose transition has started, of all listed
  uint64_t videoMs = 0;  // simulated time so far
  uint64_t expectedMs = 0;  // the length the whole show should have (an estimate)
  int64_t frames = 0;  // frames written so far
};

struct RenderResult {
  // What went wrong (None: the file is complete), and one line that says it with the user's
  // names (the output's, never the temporary's).
  ErrorKind kind = ErrorKind::Failed;
  std::string error;
  bool ok() const { return kind == ErrorKind::None; }
  bool cancelled() const { return kind == ErrorKind::Cancelled; }
  std::vector<std::string> warnings;  // pictures skipped
  // What the show could not give as asked, one line each (a caption cut short), in show order.
  std::vector<std::string> notes;
  int pictures = 0;  // pictures shown
  int titles = 0;  // title cards shown (not among the pictures)
  int frames = 0;  // frames written
  std::string passedOver;  // "passed over 3 files: 2 .mov, 1 .txt", or empty
  uint64_t videoMs = 0;  // length of the recording
  int32_t width = 0, height = 0;  // the video's size as coded
  std::string sizeReason;  // why it differs from the options' size, when it does
  std::string fit;  // what fitting the show to the music chose, for the summary line
  std::string fitWarning;  // why it could not fit the way asked
};

using RenderProgressFn = std::function<void(const RenderProgress&)>;

// The whole road from a request to its file: the input resolved (ResolveShow), the output
// checked and written under a temporary name (TempOutput), the show rendered into it, and the
// temporary renamed to options.output when complete or removed when not. Text is drawn with
// Qt's fonts: without a QCoreApplication, one on the offscreen platform is made meanwhile (so
// call it on the main thread then). progress is called now and then on the calling thread;
// cancel, when set, stops the render (kind Cancelled, no file).
RenderResult RenderToFile(const RenderOptions& options, const RenderProgressFn& progress = nullptr,
                          const std::atomic<bool>* cancel = nullptr);

// Runs the resolved show into options.output as it is named (no temporary): the file is
// incomplete unless the result is ok.
RenderResult RenderShow(const RenderOptions& options, const ShowInput& input,
                        const RenderProgressFn& progress = nullptr,
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace app
