// The beats of a song, found by aubio's tempo tracker and placed exactly on the onsets its
// onset detector finds beside them.
#pragma once
#include <atomic>
#include <vector>

namespace media {

class MusicTrack;

struct Beats {
  std::vector<double> times;  // seconds from the song's start, rising
  double bpm = 0;  // the tempo most of the song keeps
  bool steady = false;  // a beat a listener would tap along to was found
  double confidence = 0, snapped = 0, even = 0;  // what steady was judged by
};

// The beats of the music as loaded (all its songs, one after another), found in one pass over
// it that keeps none of its samples. Throws as MusicTrack::Scan does.
Beats FindBeats(MusicTrack& music, const std::atomic<bool>* cancel = nullptr);

}  // namespace media
