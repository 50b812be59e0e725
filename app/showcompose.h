// The show's composition: each picture made into a whole frame (and a moving one) as it is
// decoded, and the pan and zoom played on the player.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/slideshow.h"

#include "compose/panzoom.h"
#include "platform/clock/clock.h"
#include "player/slideplayer.h"

namespace app {

struct ShowComposition {
  compose::Options options;
  int32_t width = 0, height = 0;  // the frame: the player's area inside its frame line
  compose::Motion motion = compose::Motion::None;
  double amount = 0.10;
  uint32_t seed = 1;
  uint32_t durationMs = 1000;  // a picture's time on screen (MotionDuration)
  // Called with the entry's index, on the thread that composes it, when its caption was too
  // long for two lines (or a title card's text for the card) and was cut.
  std::function<void(int index)> captionCut;
};

// The work that makes picture number index ready for the player: a still frame, or a
// MotionPicture when the composition moves, with its caption; for no picture (a show
// file's title) the title card. Safe to run on any thread.
PrepareFn ComposeFor(const ShowComposition& c, int index, const std::string& caption = {},
                     const std::string& title = {});

// Pan and zoom on a player: the picture of the latest transition moves during it and through
// the hold after it, at the clock's time, to the sub-pixel.
class TShowMotion {
 public:
  // Takes over the player's OnStepPicture and OnIdleFrame (build on demand stays on).
  TShowMotion(player::TCustomSlidePlayer& player, qclock::Clock& clock);
  ~TShowMotion();
  TShowMotion(const TShowMotion&) = delete;
  TShowMotion& operator=(const TShowMotion&) = delete;

  // From the player's OnStart, before the next picture is loaded: the picture now starting
  // its transition is the one that moves from now on (none when it does not move).
  void Started();
  // The picture that moves now is on screen for ms from its start (its transition and the
  // hold it gets, however that was decided): its path spans that, in place of the length it
  // was composed with. 0: that length.
  void SetSpan(uint32_t ms);
  // The picture of the latest transition is still on its way (nothing moves once it is not).
  bool Moving() const;

 private:
  // current_ at ms after its start, along its path over span_ when set.
  void Render(gdi::Bitmap& out, uint32_t ms) const;

  player::TCustomSlidePlayer& player_;
  qclock::Clock& clock_;
  std::shared_ptr<const compose::MotionPicture> current_;  // under the player's lock
  uint32_t start_ = 0;
  uint32_t span_ = 0;  // under the player's lock
};

// The hold and transition of one picture in ms: the time its motion takes.
uint32_t MotionDuration(int step, int delay, uint32_t interval);

// Where a picture's caption comes from when the show file gives none.
enum class CaptionSource { None, Name, Date };
// The caption a picture gets: its file name without extension, or the date it was taken in
// the locale's short form ("" when it has none).
std::string CaptionOf(const std::string& path, CaptionSource source);

// The caption of a show's entry at path: its own text, else what it takes from the picture
// (caption-from=), else what source gives every picture.
std::string EntryCaption(const ShowEntry* e, const std::string& path, CaptionSource source);

// Whether a show file's entry draws text (a title card, a caption).
bool HasText(const ShowEntry* e);

// How the show looks, for the composition of each entry: the renderer's options or the
// window's controls.
struct ShowLook {
  ShowComposition composition;  // its durationMs is each entry's own
  bool whole = false;  // every picture composed; otherwise only entries that draw text
  int step = 5, delay = 30;
  uint32_t interval = 1000;  // the hold of an entry without one of its own
  CaptionSource captions = CaptionSource::None;
};

// The work that makes entry index (at path; e its show file entry, if any) ready for the
// player, or null when it is shown as decoded: the one preparer of the renderer and the window.
PrepareFn PrepareEntry(const ShowLook& look, const ShowEntry* e, int index,
                       const std::string& path);

}  // namespace app
