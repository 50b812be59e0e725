#include "platform/media/beats.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

#include "platform/media/music.h"

namespace media {

Beats FindBeats(MusicTrack& music, const std::atomic<bool>* cancel) {
  Beats out;
  const uint_t hop = 256, win = 1024;
  const uint_t rate = uint_t(music.Layout().rate);
  aubio_tempo_t* tempo = new_aubio_tempo("default", win, hop, rate);
  aubio_onset_t* onset = new_aubio_onset("default", win, hop, rate);
  fvec_t* in = new_fvec(hop);
  fvec_t* beat = new_fvec(1);
  fvec_t* hit = new_fvec(1);
  if (!tempo || !onset || !in || !beat || !hit) {
    if (tempo) del_aubio_tempo(tempo);
    if (onset) del_aubio_onset(onset);
    if (in) del_fvec(in);
    if (beat) del_fvec(beat);
    if (hit) del_fvec(hit);
    return out;
  }
  aubio_onset_set_minioi_ms(onset, 40);
  std::vector<double> beats, onsets;
  const int ch = music.Layout().channels;
  double confidence = 0;
  uint_t fill = 0;
  auto hopDone = [&] {
    aubio_tempo_do(tempo, in, beat);
    if (beat->data[0] != 0) {
      beats.push_back(aubio_tempo_get_last_s(tempo));
      confidence = std::max(confidence, double(aubio_tempo_get_confidence(tempo)));
    }
    aubio_onset_do(onset, in, hit);
    if (hit->data[0] != 0) onsets.push_back(aubio_onset_get_last_s(onset));
    fill = 0;
  };
  int64_t n = 0;
  try {
    music.Scan(
        [&](const float* s, int64_t count) {
          for (int64_t i = 0; i < count; ++i) {
            float v = 0;
            for (int c = 0; c < ch; ++c) v += s[i * ch + c];
            in->data[fill++] = v / float(ch);
            if (fill == hop) hopDone();
          }
          n += count;
        },
        cancel);
  } catch (...) {
    del_aubio_tempo(tempo);
    del_aubio_onset(onset);
    del_fvec(in);
    del_fvec(beat);
    del_fvec(hit);
    throw;
  }
  if (fill > 0) {
    while (fill < hop) in->data[fill++] = 0;
    hopDone();
  }
  del_aubio_tempo(tempo);
  del_aubio_onset(onset);
  del_fvec(in);
  del_fvec(beat);
  del_fvec(hit);

  // Each beat moves onto the onset beside it, where there is one: the tracker's beats lie on
  // its hop grid and lag a little, the onsets are where the sound starts.
  auto nearest = [&](double t, double within) {
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t - within);
    double best = -1;
    for (; it != onsets.end() && *it <= t + within; ++it)
      if (best < 0 || std::abs(*it - t) < std::abs(best - t)) best = *it;
    return best;
  };
  std::vector<double> on;
  for (double b : beats)
    if (double o = nearest(b, 0.07); o >= 0) on.push_back(o);
  const double snapped = beats.empty() ? 0 : double(on.size()) / double(beats.size());
  // Where the sound has clear onsets, the beats are those on them; elsewhere the tracker's.
  if (snapped >= 0.6) beats = on;
  beats.erase(
      std::unique(beats.begin(), beats.end(), [](double a, double b) { return b - a < 0.1; }),
      beats.end());

  // The tracker needs a few beats to lock on and to follow a change of tempo: the beats it
  // has not given yet are walked from its first and last along the onsets that keep the beat
  // (or, after the last, settle on a new one).
  const double end = double(n) / rate;
  if (snapped >= 0.6 && beats.size() >= 2) {
    for (;;) {  // backwards to the start
      const double p = beats[1] - beats[0], t = beats[0] - p;
      if (t < 0) break;
      const double o = nearest(t, 0.12 * p);
      if (o < 0 || o >= beats[0] - 0.5 * p) break;
      beats.insert(beats.begin(), o);
    }
    for (int misses = 0; misses < 2;) {  // forwards to the end
      const double last = beats.back(), p = last - beats[beats.size() - 2], t = last + p;
      if (t > end) break;
      double o = nearest(t, 0.12 * p);
      if (o < 0) {
        // A new tempo: the next onset, if two more follow it at the same distance.
        auto it = std::upper_bound(onsets.begin(), onsets.end(), last + 0.25 * p);
        if (it != onsets.end()) {
          const double q = *it - last;
          if (q < 2.5 * p && nearest(*it + q, 0.06 * q) >= 0 && nearest(*it + 2 * q, 0.08 * q) >= 0)
            o = *it;
        }
      }
      if (o < 0 || o <= last + 0.25 * p) {
        ++misses;
        if (o < 0) break;
        continue;
      }
      beats.push_back(o);
    }
  }
  out.times = beats;
  std::vector<double> iv;
  for (size_t i = 1; i < beats.size(); ++i) iv.push_back(beats[i] - beats[i - 1]);
  if (iv.size() >= 4) {
    std::vector<double> sorted = iv;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    out.bpm = 60.0 / sorted[sorted.size() / 2];
    // Steady: most beats sit on a sound's start, and most intervals match the one before.
    int even = 0;
    for (size_t i = 1; i < iv.size(); ++i)
      if (std::abs(iv[i] - iv[i - 1]) < 0.12 * iv[i - 1]) ++even;
    out.even = double(even) / double(iv.size() - 1);
    out.snapped = snapped;
    out.confidence = confidence;
    out.steady = snapped >= 0.6 && out.even >= 0.6;
  }
  return out;
}

}  // namespace media
