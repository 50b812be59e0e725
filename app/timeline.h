// The show's time, worked out before any pixel: when each transition starts, how long it takes
// and how long its picture is held, in ms of the video and in its frames; and the fitting of
// the holds to the music (--fit audio, loop, beats), pure functions of the entries, the
// options, the song's length and its beats.
//
// The show runs as the slideshow plays it: transition k starts at
//   StartMs(k) = k * transitionMs + holds[0] + … + holds[k - 1]
// and its first step (its first changed frame) comes one delay later. The video's frames lie on
// the frame rate's grid: frame f is captured at FrameMs(f) = f * 1000 / fps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The steps of a transition of step percent a step (1 to 100): 100 / step, rounded up.
int TransitionSteps(int step);
// Its length: every step one delay.
uint32_t TransitionMs(int step, int delay);

enum class Fit {
  None,  // the show keeps its length
  Audio,  // every picture held alike, the last hold ending with the music
  Loop,  // the show keeps its length, the music repeats under it
  Beats,  // every transition starts on a beat
};

struct TimelineOptions {
  int step = 5, delay = 30;
  uint32_t interval = 1000;  // the hold of an entry without one of its own
  int fps = 10;
  Fit fit = Fit::None;
  int beatsPerPicture = 4;  // Fit::Beats: the fewest beats a picture is shown for
};

// The music the holds are fitted to.
struct SongTiming {
  double seconds = 0;  // the songs' length, one after another
  std::vector<double> beats;  // the beats' times in s (Fit::Beats)
  bool steady = false;  // whether a listener would tap along (the beats can be followed)
  double bpm = 0;
  // Where the sound begins and ends (s): the silence before is left out of the video, and a
  // video the music ends first ends with it. soundEnd 0: at the songs' length.
  double soundStart = 0, soundEnd = 0;
};

struct ShowTimeline {
  int fps = 10;
  uint32_t transitionMs = 0;  // every transition's length
  // The hold after each transition, in the order shown: one for every entry (Fit::Beats: for
  // those placed on the beat, fewer when the music ends first).
  std::vector<uint32_t> holds;
  // Fitted to the music: the k-th hold is the k-th transition's, whichever picture it follows
  // (a picture that cannot be read moves the rest up, and the cuts stay on the music).
  // Otherwise each entry's own (its hold=, else the interval).
  bool holdsFollowMusic = false;
  int64_t endMs = -1;  // the video ends here (on a beat), whatever is left; -1: with the show
  double musicSkip = 0;  // seconds of the music's start left out (the silence before its sound)
  bool musicFades = true;  // false: the music ends by itself, with the show (Fit::Audio)
  std::string fit;  // what the fitting chose, for the summary line
  std::string fitWarning;  // why it could not fit the way asked
  // Fitted holds too short to see the pictures (below half a second), and how long the music
  // would need to be for half a second each.
  std::string holdWarning;
  std::string error;  // why the holds cannot be fitted at all (the music is too short)

  size_t Count() const { return holds.size(); }
  // The hold after transition k (the last one's for k past the end).
  uint32_t HoldAt(size_t k) const;
  // When transition k starts, in ms of the video.
  int64_t StartMs(size_t k) const;
  // When the show's last hold ends, or endMs when the video ends before.
  int64_t EndMs() const;
  // The time frame f is captured at, and the frame nearest a time (ties to the earlier).
  int64_t FrameMs(int64_t f) const { return f * 1000 / fps; }
};

// The timeline of a show whose entries hold ownHolds (none: the interval), the holds fitted to
// the song as options.fit asks. Fit::Beats on a song without a steady beat falls back to
// Fit::Audio with fitWarning; a song too short for the transitions of Fit::Audio sets error
// (the holds are then the entries' own).
ShowTimeline PlanTimeline(const std::vector<std::optional<uint32_t>>& ownHolds,
                          const TimelineOptions& options, const SongTiming& song = {});

// The pieces of PlanTimeline, for tests: every hold alike so that n transitions and their
// holds last songMs (the rounding spread so the sum is exact); none when the song leaves less
// than a ms a hold.
std::optional<std::vector<uint32_t>> HoldsToLength(size_t n, uint32_t transitionMs, double songMs);
// The beat each transition starts on (at[0] the first transition's, at the video's start,
// then one a picture, each at least beatsPerPicture later and nearest the transition plus the
// interval), for up to n pictures: at.size() - 1 are placed. beats in s, skip the s of music
// left out before the video.
std::vector<size_t> PlaceOnBeats(size_t n, const std::vector<double>& beats,
                                 const TimelineOptions& options, double skip);

}  // namespace app
