#include "app/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

int TransitionSteps(int step) {
  const int s = std::clamp(step, 1, 100);
  return (100 + s - 1) / s;
}

uint32_t TransitionMs(int step, int delay) {
  return uint32_t(TransitionSteps(step)) * uint32_t(delay);
}

uint32_t ShowTimeline::HoldAt(size_t k) const {
  if (holds.empty()) return 0;
  return holds[std::min(k, holds.size() - 1)];
}

int64_t ShowTimeline::StartMs(size_t k) const {
  int64_t t = int64_t(k) * transitionMs;
  for (size_t i = 0; i < k && i < holds.size(); ++i) t += holds[i];
  return t;
}

int64_t ShowTimeline::EndMs() const {
  const int64_t end = StartMs(holds.size());
  return endMs >= 0 ? endMs : end;
}

std::optional<std::vector<uint32_t>> HoldsToLength(size_t n, uint32_t transitionMs, double songMs) {
  if (n == 0) return std::vector<uint32_t>{};
  const double holds = songMs - double(n) * transitionMs;
  if (holds < double(n)) return std::nullopt;
  const double hold = holds / double(n);
  std::vector<uint32_t> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back(uint32_t(std::llround(double(i + 1) * hold) - std::llround(double(i) * hold)));
  return out;
}

namespace {

// Where the transitions placed on beats start, in ms of the video: the one on beat j so that
// its first step (a delay after its start) comes 1 ms before the capture of the beat's frame.
struct BeatGrid {
  const std::vector<double>& b;
  const TimelineOptions& o;
  double skip;

  int64_t FrameOf(double beat) const {  // the frame nearest the beat, ties to the earlier
    return int64_t(std::ceil((beat - skip) * o.fps - 0.5));
  }
  int64_t GridMs(int64_t f) const { return f * 1000 / o.fps; }
  int64_t StartMs(size_t j) const { return j == 0 ? 0 : GridMs(FrameOf(b[j])) - 1 - o.delay; }
};

}  // namespace

std::vector<size_t> PlaceOnBeats(size_t n, const std::vector<double>& beats,
                                 const TimelineOptions& o, double skip) {
  const BeatGrid g{beats, o, skip};
  const int64_t T = TransitionMs(o.step, o.delay);
  const double want = double(T + o.interval) / 1000.0;
  std::vector<size_t> at{0};
  while (at.size() < n + 1) {
    const size_t j = at.back();
    size_t best = 0;
    for (size_t k = j + size_t(o.beatsPerPicture); k < beats.size(); ++k) {
      if (g.StartMs(k) - g.StartMs(j) - T < 1) continue;
      if (!best ||
          std::abs((beats[k] - beats[j]) - want) < std::abs((beats[best] - beats[j]) - want))
        best = k;
      if (beats[k] - beats[j] > want + 60.0) break;
    }
    if (!best) break;
    at.push_back(best);
  }
  return at;
}

namespace {

// Below this a fitted hold leaves the picture hardly a glance, and the render says so.
constexpr double kShortestHoldMs = 500;

// Every picture held alike, so that the last hold ends with the music; the transitions keep
// their length.
void FitToLength(ShowTimeline& t, size_t n, const SongTiming& song) {
  const std::optional<std::vector<uint32_t>> holds =
      HoldsToLength(n, t.transitionMs, song.seconds * 1000.0);
  if (!holds) {
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "the music (%.1f s) is too short for the %zu transitions (%.1f s)", song.seconds,
                  n, double(n) * t.transitionMs / 1000);
    t.error = buf;
    return;
  }
  t.holds = *holds;
  t.holdsFollowMusic = true;
  t.musicFades = false;  // the music ends by itself
  const double hold = (song.seconds * 1000.0 - double(n) * t.transitionMs) / double(n);
  char buf[96];
  std::snprintf(buf, sizeof buf, "each picture held %.2f s to end with the music (%.1f s)",
                hold / 1000.0, song.seconds);
  t.fit = buf;
  if (hold < kShortestHoldMs) {
    char w[192];
    std::snprintf(w, sizeof w,
                  "each picture is held only %.2f s to end with the music (%.1f s); for half a "
                  "second a picture it would need to last %.1f s",
                  hold / 1000.0, song.seconds,
                  std::ceil(double(n) * (t.transitionMs + kShortestHoldMs) / 100.0) / 10.0);
    t.holdWarning = w;
  }
}

// Each transition's first changed frame on the frame nearest a beat; false when the beats
// leave no room (fitWarning says why).
bool FitToBeats(ShowTimeline& t, size_t n, const SongTiming& song, const TimelineOptions& o) {
  if (!song.steady || song.beats.size() < 2) {
    t.fitWarning =
        "no steady beat found in the music; the show is fitted to its length instead (--fit "
        "audio)";
    return false;
  }
  // Only the silence before the sound is left out: the video starts a frame before the sound
  // does, so that the first transition's first step (a delay after its start) comes with it.
  // The first picture is shown from there; the beats the cuts may fall on are those of the
  // sound.
  const double soundEnd = song.soundEnd > 0 ? song.soundEnd : song.seconds;
  const double skip = std::max(0.0, song.soundStart - 1.0 / o.fps);
  const std::vector<double> b(
      std::lower_bound(song.beats.begin(), song.beats.end(), song.soundStart - 0.035),
      song.beats.end());
  const std::vector<size_t> at =
      b.size() >= 2 ? PlaceOnBeats(n, b, o, skip) : std::vector<size_t>{0};
  const size_t placed = at.size() - 1;
  if (placed < 1) {
    t.fitWarning =
        "the beats found leave no room for a picture; the show is fitted to the music's length "
        "instead (--fit audio)";
    return false;
  }
  const BeatGrid g{b, o, skip};
  t.holds.clear();
  for (size_t k = 0; k < placed; ++k)
    t.holds.push_back(uint32_t(g.StartMs(at[k + 1]) - g.StartMs(at[k]) - t.transitionMs));
  t.holdsFollowMusic = true;
  t.musicSkip = skip;
  t.endMs = g.GridMs(g.FrameOf(b[at.back()])) - 1;
  if (placed < n) {
    // The music ends first: the last picture stays to the end of the sound, which ends the
    // video by itself (no fade), and no transition begins that the video would not show.
    const int64_t end =
        std::max<int64_t>(t.endMs, g.GridMs(int64_t(std::ceil((soundEnd - skip) * o.fps))) - 1);
    t.holds.back() += uint32_t(end + 1 - t.StartMs(placed));
    t.endMs = end;
    t.musicFades = false;
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "tempo %.0f bpm, %zu of %zu pictures placed on the beat%s",
                song.bpm, placed, n, placed < n ? " (the music ends first)" : "");
  t.fit = buf;
  return true;
}

}  // namespace

ShowTimeline PlanTimeline(const std::vector<std::optional<uint32_t>>& ownHolds,
                          const TimelineOptions& o, const SongTiming& song) {
  ShowTimeline t;
  t.fps = o.fps;
  t.transitionMs = TransitionMs(o.step, o.delay);
  for (const std::optional<uint32_t>& h : ownHolds) t.holds.push_back(h ? *h : o.interval);
  const size_t n = ownHolds.size();
  if (o.fit == Fit::Beats && FitToBeats(t, n, song, o)) return t;
  if (o.fit == Fit::Audio || o.fit == Fit::Beats) FitToLength(t, n, song);
  return t;
}

}  // namespace app
