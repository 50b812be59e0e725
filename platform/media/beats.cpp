#include "platform/media/beats.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>

#include "platform/media/music.h"

namespace media {
namespace {

// The level below which the start of a song is silence: -50 dBFS.
constexpr double kSilence = 0.0031622776601683794;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + long(mid), v.end());
  return v[mid];
}

// The onset strength's hop: about 512 samples at 44.1 kHz, a power of two so that its frames
// (two hops) take a fast FFT; a prime size at 48 kHz (557) made the analysis 50 times slower.
int StepOf(int rate) {
  const double ideal = rate * 512.0 / 44100.0;
  return std::max(64, 1 << int(std::lround(std::log2(std::max(1.0, ideal)))));
}

// The onset strength of a song, fed in blocks; its silence at both ends.
class Analyzer {
 public:
  Analyzer(int rate, int channels)
      : rate_(rate),
        ch_(std::max(1, channels)),
        step_(StepOf(rate)),
        block_(std::max(1, rate / 100)),
        win_(size_t(2 * step_), 0.0) {
    DFConfig c{};
    c.stepSize = unsigned(step_);
    c.frameLength = unsigned(2 * step_);
    c.DFType = DF_COMPLEXSD;
    c.dbRise = 3;
    c.adaptiveWhitening = false;
    c.whiteningRelaxCoeff = -1;
    c.whiteningFloor = -1;
    df_ = std::make_unique<DetectionFunction>(c);
  }

  void Feed(const float* s, int64_t count) {
    for (int64_t i = 0; i < count; ++i, ++n_) {
      double mono = 0, sq = 0;
      bool above = false;
      for (int c = 0; c < ch_; ++c) {
        const double v = s[i * ch_ + c];
        mono += v;
        sq += v * v;
        above = above || std::abs(v) >= kSilence;
      }
      // Silence is judged on 10 ms blocks: one whose level (RMS) reaches -50 dBFS is sound, and
      // the sound begins at its first sample of that level (or the block before's).
      if (above && blockFirst_ < 0) blockFirst_ = n_;
      blockSq_ += sq;
      if (++blockFill_ == block_) {
        if (blockSq_ / (double(block_) * ch_) >= kSilence * kSilence) {
          if (first_ < 0) first_ = prevFirst_ >= 0 ? prevFirst_ : blockFirst_;
          last_ = n_ + 1;
        }
        prevFirst_ = blockFirst_;
        blockFirst_ = -1;
        blockSq_ = 0;
        blockFill_ = 0;
      }
      win_[size_t(step_ + fill_)] = mono / ch_;
      // The energy of every quarter step, for placing beats finely.
      fineE_ += mono * mono;
      if (++fineFill_ == step_ / 4) {
        const double e = std::log(1e-10 + fineE_);
        fine_.push_back(std::max(0.0, e - finePrev_));
        finePrev_ = e;
        fineE_ = 0;
        fineFill_ = 0;
      }

      if (++fill_ == step_) Process();
    }
  }

  Beats Finish() {
    if (fill_ > 0) {
      std::fill(win_.begin() + step_ + fill_, win_.end(), 0.0);
      Process();
    }
    Beats b;
    b.length = double(n_) / rate_;
    b.soundStart = first_ >= 0 ? double(first_) / rate_ : b.length;
    b.soundEnd = last_ >= 0 ? double(last_) / rate_ : 0;
    Track(b);
    return b;
  }

 private:
  void Process() {
    onset_.push_back(df_->processTimeDomain(win_.data()));
    {
      const double* m = df_->getSpectrumMagnitude();
      double sum = 0;
      for (int i = 0; i <= step_; ++i) sum += m[i];
      level_ += sum;
      // The rise of energy in the kick's and the bass's bands, for choosing the beat's phase.
      const double bands[] = {30, 150, 500};
      for (int b = 0; b < 2; ++b) {
        const int lo = std::max(1, int(bands[b] * 2 * step_ / rate_));
        const int hi = std::min(step_ + 1, int(bands[b + 1] * 2 * step_ / rate_));
        double e = 0;
        for (int i = lo; i < hi; ++i) e += m[i] * m[i];
        const double le = std::log(1e-9 + e);
        low_[b].push_back(float(std::max(0.0, le - lowPrev_[b])));
        lowPrev_[b] = le;
      }
    }

    std::copy(win_.begin() + step_, win_.end(), win_.begin());
    fill_ = 0;
  }

  // Frame k of the onset strength looks at samples [(k - 1) step, (k + 1) step).
  double TimeOf(double frame) const { return frame * step_ / rate_; }

  // The strongest onset within a frame of f.
  double Salience(double f) const {
    const long k = std::lround(f);
    double m = 0;
    for (long i = std::max(0L, k - 1); i <= k + 1 && i < long(onset_.size()); ++i)
      m = std::max(m, onset_[size_t(i)]);
    return m;
  }

  // How strongly the onsets repeat at the beat's period: the normalised autocorrelation of the
  // onset strength (less its local mean) at the period, over windows of 12 s, their median.
  double Periodicity(const std::vector<double>& beatFrames) const {
    const size_t n = onset_.size();
    if (n < 64 || beatFrames.size() < 4) return 0;
    std::vector<double> d(n);
    const long half = std::max(1L, std::lround(0.5 * rate_ / step_));
    std::vector<double> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + onset_[i];
    for (size_t i = 0; i < n; ++i) {
      const size_t a = size_t(std::max(0L, long(i) - half)), z = std::min(n, i + size_t(half) + 1);
      d[i] = onset_[i] - (prefix[z] - prefix[a]) / double(z - a);
    }
    const size_t w = 1024;
    std::vector<double> r;
    for (size_t at = 0; at + w / 2 < n; at += w / 2) {
      const size_t end = std::min(n, at + w);
      std::vector<double> iv;
      for (size_t k = 1; k < beatFrames.size(); ++k)
        if (beatFrames[k - 1] >= double(at) && beatFrames[k] < double(end))
          iv.push_back(beatFrames[k] - beatFrames[k - 1]);
      if (iv.size() < 3) continue;
      const long p = std::lround(Median(iv));
      double best = -1;
      for (long lag = std::max(1L, p - 1); lag <= p + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = at; i + size_t(lag) < end; ++i) {
          xy += d[i] * d[i + size_t(lag)];
          xx += d[i] * d[i];
          yy += d[i + size_t(lag)] * d[i + size_t(lag)];
        }
        if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
      }
      if (best > -1) r.push_back(best);
    }
    return std::max(0.0, Median(r));
  }

  // v at one frame every `ratio` of its own, by linear interpolation.
  template <typename T>
  static std::vector<T> Resampled(const std::vector<T>& v, double ratio) {
    std::vector<T> r(v.empty() ? 0 : size_t(double(v.size() - 1) / ratio) + 1);
    for (size_t j = 0; j < r.size(); ++j) {
      const double x = double(j) * ratio;
      const size_t k = std::min(size_t(x), v.size() - 1), k1 = std::min(k + 1, v.size() - 1);
      r[j] = T(double(v[k]) * (1 - (x - double(k))) + double(v[k1]) * (x - double(k)));
    }
    return r;
  }

  // The tracker's beat period at every frame, refined: the lag near four periods at which the
  // onset strength (less its mean) best matches itself over 12 s around the frame, between
  // lags by the parabola through the best one and its neighbours, over four.
  std::vector<double> FinePeriods(const std::vector<double>& period) const {
    const size_t n = onset_.size(), hop = 128, half = 512;
    std::vector<double> fine = period;
    std::vector<double> w;
    for (size_t c = 0; c < n; c += hop) {
      const double p = period[c];
      const size_t a = c >= half ? c - half : 0, z = std::min(n, c + half);
      const long lo = std::lround(4 * (p - 1)), hi = std::lround(4 * (p + 1));
      if (p <= 1 || hi + 2 >= long(z - a)) continue;
      w.assign(onset_.begin() + long(a), onset_.begin() + long(z));
      const double mean = std::accumulate(w.begin(), w.end(), 0.0) / double(w.size());
      for (double& v : w) v -= mean;
      auto match = [&](long lag) {
        double s = 0;
        for (size_t i = 0; i + size_t(lag) < w.size(); ++i) s += w[i] * w[i + size_t(lag)];
        return s / double(w.size() - size_t(lag));
      };
      long best = lo;
      double top = match(lo);
      for (long lag = lo + 1; lag <= hi; ++lag)
        if (const double m = match(lag); m > top) top = m, best = lag;
      double x = double(best);
      const double l = match(best - 1), r = match(best + 1), den = l - 2 * top + r;
      if (den < 0) x += std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
      if (std::abs(x / 4 - p) < 1)
        std::fill(fine.begin() + long(c), fine.begin() + long(std::min(n, c + hop)), x / 4);
    }
    return fine;
  }

  // A grid at a steady tempo that has slid half a beat somewhere (onto the off-beats, where a
  // riff's eighths sound as strongly as its beats) is put back on one phase throughout: the
  // one on which the kick and the bass rise more. A slow grid (below 100 bpm: perhaps every
  // other beat of a fast song) may sit on the song's off-beats throughout; it is moved by a
  // quarter of its beat where the kick and bass rise half as much again there. Steady: the
  // beats' phases against the tempo that fits them best gather (up to the part of a beat
  // looked at) and nearly every interval is one beat long; a tempo that changes is left alone.
  void OnePhase(std::vector<double>& frames) const {
    if (frames.size() < 16) return;
    std::vector<double> iv;
    for (size_t k = 1; k < frames.size(); ++k) iv.push_back(frames[k] - frames[k - 1]);
    const double med = Median(iv);
    // The period at which the beats' phase times `parts` gathers most, and how closely.
    struct Lattice {
      double gather = 0, period = 0, psi = 0;
    };
    auto lattice = [&](int parts) {
      Lattice l{0, med, 0};
      for (int i = -150; i <= 150; ++i) {
        const double p = med * (1 + 0.0002 * i);
        double c = 0, s = 0;
        for (double f : frames)
          c += std::cos(2 * M_PI * parts * f / p), s += std::sin(2 * M_PI * parts * f / p);
        const double r = std::hypot(c, s) / double(frames.size());
        if (r > l.gather) l = {r, p, std::atan2(s, c)};
      }
      return l;
    };
    int parts = 2;
    Lattice l = lattice(2);
    if (60.0 * 44100 / 512 / med < kSlowGrid)
      if (const Lattice q = lattice(4); q.gather >= kGather) parts = 4, l = q;
    const double period = l.period;
    const auto beatLong = std::count_if(iv.begin(), iv.end(),
                                        [&](double x) { return std::abs(x / period - 1) < 0.1; });
    if (l.gather < kGather || double(beatLong) < 0.85 * double(iv.size())) return;
    double mean[2] = {};
    for (int b = 0; b < 2; ++b)
      mean[b] =
          std::accumulate(low_[b].begin(), low_[b].end(), 0.0) / double(low_[b].size()) + 1e-12;
    auto rise = [&](double f) {
      const long k = std::lround(f);
      double m = 0;
      for (long i = std::max(0L, k - 1); i <= k + 1 && i < long(low_[0].size()); ++i)
        m = std::max(m, low_[0][size_t(i)] / mean[0] + low_[1][size_t(i)] / mean[1]);
      return m;
    };
    // Each beat on one of the lattice's phases; the kick's and bass's rises with every beat
    // moved onto each of them.
    std::vector<int> side(frames.size());
    double on[4] = {};
    int count[4] = {};
    for (size_t k = 0; k < frames.size(); ++k) {
      const double u = frames[k] / period - l.psi / (2 * M_PI * parts);
      side[k] = int((std::lround(u * parts) % parts + parts) % parts);
      ++count[side[k]];
      for (int q = 0; q < parts; ++q)
        on[q] += rise(frames[k] + double((q - side[k] + parts) % parts) / parts * period);
    }
    // The better of the beat and its off-beat; a quarter away only by a clear lead.
    const int own = parts == 4 && count[1] + count[3] > count[0] + count[2] ? 1 : 0;
    const int half = parts / 2;
    int keep = on[(own + half) % parts] > on[own] ? (own + half) % parts : own;
    if (parts == 4) {
      const int other = on[(own + 3) % 4] > on[(own + 1) % 4] ? (own + 3) % 4 : (own + 1) % 4;
      if (on[other] >= kQuarterLead * on[keep]) keep = other;
    }
    std::vector<double> out;
    for (size_t k = 0; k < frames.size(); ++k)
      out.push_back(frames[k] + double((keep - side[k] + parts) % parts) / parts * period);
    std::sort(out.begin(), out.end());
    frames.clear();
    for (double f : out)
      if (frames.empty() || f - frames.back() > period / 2) frames.push_back(f);
  }

  void Track(Beats& out) {
    if (onset_.size() < 3 || first_ < 0) return;
    // The first two frames compare against the silence before the song.
    onset_[0] = onset_[1] = 0;
    // The tracker's constants hold for frames of 512 samples at 44.1 kHz (at 48 kHz, frames of
    // 10.7 ms, it strays on fast songs): at any other frame rate the grid is laid on the onset
    // strength resampled to that one, and mapped back.
    const double ratio = (double(rate_) / step_) / (44100.0 / 512);
    std::vector<double> native;
    std::vector<float> nativeLow[2];
    if (ratio != 1) {
      native.swap(onset_);
      onset_ = Resampled(native, ratio);
      for (int b = 0; b < 2; ++b) {
        nativeLow[b].swap(low_[b]);
        low_[b] = Resampled(nativeLow[b], ratio);
      }
    }
    std::vector<double> period(onset_.size(), 0.0), tempi, frames;
    TempoTrackV2 tracker{44100.0f, 512};  // the frames of the onset strength now
    tracker.calculateBeatPeriod(onset_, period, tempi, 120.0, false);
    // The tracker's periods are whole frames (150 bpm, 34.45 frames, is taken as 34), which
    // spreads the beats about their onsets: the grid is laid on an onset strength of kFiner
    // times the rate instead, with the periods refined to that precision.
    const std::vector<double> fine = FinePeriods(period);
    auto grid = [&](double alpha, double tightness) {
      const size_t n = onset_.size() * kFiner;
      std::vector<double> df(n), p(n), f;
      for (size_t i = 0; i < n; ++i) {
        const size_t k = i / kFiner;
        const double x = double(i % kFiner) / kFiner;
        df[i] = onset_[k] * (1 - x) + onset_[std::min(k + 1, onset_.size() - 1)] * x;
        p[i] = std::round(fine[k] * kFiner);
      }
      tracker.calculateBeats(df, p, f, alpha, tightness);
      for (double& x : f) x /= kFiner;
      return f;
    };
    frames = grid(0.9, 4.0);
    // The grid is held to the tempo path tightly; where the path follows a change of tempo
    // late, a looser grid follows the onsets through it. The looser one is taken when its
    // beats sit on clearly stronger onsets.
    {
      std::vector<double> loose = grid(0.7, 2.0);
      auto strength = [&](const std::vector<double>& f) {
        double s = 0;
        for (double x : f) s += Salience(x);
        return f.empty() ? 0.0 : s / double(f.size());
      };
      const double a = strength(frames), b = strength(loose);
      if (b > kLooser * a) frames.swap(loose);
    }
    OnePhase(frames);
    if (ratio != 1) {
      for (double& f : frames) f *= ratio;
      onset_.swap(native);
      for (int b = 0; b < 2; ++b) low_[b].swap(nativeLow[b]);
    }
    // The beats in the sound only.
    const double from = out.soundStart * rate_ / step_ - 2, to = out.soundEnd * rate_ / step_ + 1;
    std::erase_if(frames, [&](double f) { return f < from || f > to; });
    if (frames.size() < 4) return;

    auto medianPeriod = [&] {
      std::vector<double> iv;
      for (size_t k = 1; k < frames.size(); ++k) iv.push_back(frames[k] - frames[k - 1]);
      return Median(iv);
    };
    auto mean = [&](size_t phase) {
      double s = 0;
      size_t m = 0;
      for (size_t k = phase; k < frames.size(); k += 2, ++m) s += Salience(frames[k]);
      return m ? s / double(m) : 0.0;
    };
    // Every other beat, the stronger of the two: a tempo too fast to tap, or beats that are
    // alternately sound and silence (the tracker's half beats).
    auto halve = [&] {
      const size_t keep = mean(0) >= mean(1) ? 0 : 1;
      std::vector<double> h;
      for (size_t k = keep; k < frames.size(); k += 2) h.push_back(frames[k]);
      frames.swap(h);
    };
    const double toBpm = 60.0 * rate_ / step_;
    for (int i = 0; i < 3 && frames.size() >= 8; ++i) {
      const double bpm = toBpm / medianPeriod();
      const double strong = std::max(mean(0), mean(1)), weak = std::min(mean(0), mean(1));
      if (bpm > 162 || (weak < 0.25 * strong && bpm / 2 >= 40)) halve();
      else break;
    }
    // A slow tempo whose half beats carry sound as the beats do: twice as fast.
    for (int i = 0; i < 2; ++i) {
      const double p = medianPeriod(), bpm = toBpm / p;
      if (bpm >= 70 || frames.size() < 4) break;
      double on = 0, mid = 0;
      for (size_t k = 1; k < frames.size(); ++k) {
        on += Salience(frames[k]);
        mid += Salience(0.5 * (frames[k] + frames[k - 1]));
      }
      if (mid < 0.5 * on) break;
      std::vector<double> d;
      for (size_t k = 0; k < frames.size(); ++k) {
        if (k > 0) d.push_back(0.5 * (frames[k] + frames[k - 1]));
        d.push_back(frames[k]);
      }
      frames.swap(d);
    }
    out.bpm = toBpm / medianPeriod();
    out.periodicity = Periodicity(frames);
    // And the beats' onsets against the sound's level: a held tone has onsets only of noise.
    double sal = 0;
    for (double f : frames) sal += Salience(f);
    out.contrast = sal / double(frames.size()) / (level_ / double(onset_.size()) + 1e-12);
    out.steady = out.periodicity >= kSteady && out.contrast >= kContrast;
    // Each beat on the peak of its onset: the strongest frame within one either side, then
    // between frames by the parabola through the peak and its neighbours.
    for (double f : frames) {
      long k = std::lround(f);
      for (long i = std::max(0L, k - 1); i <= std::lround(f) + 1 && i < long(onset_.size()); ++i)
        if (onset_[size_t(i)] > onset_[size_t(k)]) k = i;
      double x = double(k);
      if (k > 0 && size_t(k) + 1 < onset_.size()) {
        const double l = onset_[size_t(k) - 1], c = onset_[size_t(k)], r = onset_[size_t(k) + 1];
        const double den = l - 2 * c + r;
        if (c > l && c >= r && den < 0) x += std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
      }
      double t = TimeOf(x) + kLatency;
      {
        // Then onto where the onset begins: the sharpest rise of energy from 60 ms before the
        // peak to 15 ms after it (the onset strength peaks once the sound has grown).
        const double q = double(step_ / 4) / rate_;
        const long a = std::max(0L, long((t - kBefore) / q)), z = long((t + kAfter) / q);
        long best = -1;
        for (long i = a; i <= z && i < long(fine_.size()); ++i)
          if (best < 0 || fine_[size_t(i)] > fine_[size_t(best)]) best = i;
        if (best >= 0 && fine_[size_t(best)] > 0) t = double(best) * q;
      }
      out.times.push_back(std::max(0.0, t));
    }
  }

 public:
  // Periodicity and contrast from which a beat counts as steady (noise has a periodicity of
  // 0.02, a held tone a contrast of 0.01; songs 0.13-0.7 and 1.6-6); the looser grid's lead
  // in onset strength for it to be taken; where an onset's frame peaks against the onset
  // itself (seconds, measured on clicks); the span around that peak where the onset's start is
  // looked for.
  static constexpr double kSteady = 0.1;
  static constexpr double kLooser = 1.1;
  static constexpr double kContrast = 0.2;
  static constexpr double kLatency = -0.007;
  static constexpr double kBefore = 0.06, kAfter = 0.015;
  // How much finer than a frame the grid is laid; how closely the beats' phases must gather
  // (0-1) for the tempo to count as steady (clicks 0.99, charted songs 0.72-0.99, a change of
  // tempo 0.55-0.59).
  static constexpr size_t kFiner = 2;
  static constexpr double kGather = 0.65;
  // Below this tempo (bpm) a grid may be moved by a quarter of its beat, when the kick and bass
  // rise this much more there.
  static constexpr double kSlowGrid = 100, kQuarterLead = 1.5;

 private:
  int rate_, ch_, step_, block_;
  std::vector<double> win_;
  int fill_ = 0;
  std::unique_ptr<DetectionFunction> df_;
  std::vector<double> onset_;
  std::vector<float> low_[2];  // energy rises at 30-150 and 150-500 Hz, one a frame
  double lowPrev_[2] = {};
  double level_ = 0;  // the spectrum's magnitude, summed over every frame
  std::vector<double> fine_;  // energy rises, every quarter step
  double fineE_ = 0, finePrev_ = std::log(1e-10);
  int fineFill_ = 0;
  int64_t n_ = 0;
  int64_t first_ = -1, last_ = -1, blockFirst_ = -1, prevFirst_ = -1;
  double blockSq_ = 0;
  int blockFill_ = 0;
};

}  // namespace

Beats FindBeats(MusicTrack& music, const std::atomic<bool>* cancel) {
  Analyzer a(music.Layout().rate, music.Layout().channels);
  music.Scan([&](const float* s, int64_t n) { a.Feed(s, n); }, cancel);
  return a.Finish();
}

Beats FindBeats(const float* samples, int64_t count, int rate, int channels) {
  Analyzer a(rate, channels);
  a.Feed(samples, count);
  return a.Finish();
}

}  // namespace media
