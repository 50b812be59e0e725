// The beats of a song: an onset strength every 11.6 ms (libqm-dsp's complex spectral
// difference), a beat grid laid over the whole of it by libqm-dsp's tempo tracker (a tempo path
// through the song by dynamic programming, then the beats that best fit both the onsets and the
// tempo), held to one phase where the tempo is steady, the tempo's octave resolved toward
// 70-160 bpm, and each beat placed on the onset it stands for.
#pragma once
#include <atomic>
#include <vector>

namespace media {

class MusicTrack;

struct Beats {
  std::vector<double> times;  // seconds from the song's start, rising
  double bpm = 0;  // the tempo most of the song keeps
  bool steady = false;  // a beat a listener would tap along to was found
  // What steady was judged by: the onsets' repetition at the beat (0-1), and the beats' onset
  // strength against the sound's level.
  double periodicity = 0, contrast = 0;
  // Where the sound begins and ends: the first and last sample above -50 dBFS (the song's
  // length, and 0, when it is silent throughout).
  double soundStart = 0, soundEnd = 0;
  double length = 0;  // the songs' length, seconds
};

// The beats of the music as loaded (all its songs, one after another), found in one pass over
// it that keeps none of its samples. Throws as MusicTrack::Scan does (MusicCancelled when
// cancel is set meanwhile).
Beats FindBeats(MusicTrack& music, const std::atomic<bool>* cancel = nullptr);

// The same from interleaved samples in memory (tests and the evaluation).
Beats FindBeats(const float* samples, int64_t count, int rate, int channels);

}  // namespace media
