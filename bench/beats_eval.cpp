// The beat tracker measured the way beat tracking is measured: against reference beats, the
// F-measure of the beats found with a window of +-70 ms, and for the cuts of a --fit beats
// video the share within 70 ms of a reference beat and the share on the beat's phase (within
// 17.5 % of the beat's length of one).
//
//   beats_eval synth DIR            writes the generated cases: DIR/NAME.wav and DIR/NAME.beats
//   beats_eval score FOUND REF      another tracker's beats (a file of times) against REF
//   beats_eval eval NAME SONG REF [FRAMES W H FPS [SKIP]]
//                                   one row of the table: the tracker on SONG (as the render
//                                   reads it) against REF (one time a line, seconds); with the
//                                   grey frames of the song's --fit beats video (raw, W x H,
//                                   FPS), its cuts too and where it ends, the video starting SKIP
//                                   seconds into the song (default: a frame before the sound
//                                   begins, as --fit beats starts it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/media/beats.h"
#include "platform/media/music.h"

namespace {

constexpr double kWindow = 0.07;

// ---- Generated cases ------------------------------------------------------------------------

struct Signal {
  std::vector<float> s;  // mono, 44.1 kHz
  std::vector<double> beats;
};
constexpr int kRate = 44100;

void Add(std::vector<float>& s, double at, const std::vector<float>& sound, float gain) {
  const size_t from = size_t(std::max(0.0, at * kRate));
  for (size_t i = 0; i < sound.size() && from + i < s.size(); ++i) s[from + i] += sound[i] * gain;
}

std::vector<float> Click(double freq = 1000) {
  std::vector<float> c(size_t(0.05 * kRate));
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kRate;
    c[i] = float(std::sin(2 * M_PI * freq * t) * std::exp(-80 * t));
  }
  return c;
}

std::vector<float> Kick() {
  std::vector<float> c(size_t(0.3 * kRate));
  double ph = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kRate;
    ph += 2 * M_PI * (50 + 120 * std::exp(-30 * t)) / kRate;
    c[i] = float(std::sin(ph) * std::exp(-8 * t));
  }
  return c;
}

std::vector<float> Noise(double len, double decay, uint32_t seed) {
  std::vector<float> c(size_t(len * kRate));
  for (size_t i = 0; i < c.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    c[i] =
        float((double(seed >> 8) / double(1 << 24) * 2 - 1) * std::exp(-decay * double(i) / kRate));
  }
  return c;
}

// Beats at the tempi of the segments [(seconds, bpm)], from `start`.
std::vector<double> Grid(double start, double end,
                         const std::vector<std::pair<double, double>>& seg) {
  std::vector<double> b;
  for (double t = start; t < end;) {
    b.push_back(t);
    double bpm = seg.front().second;
    for (const auto& [from, tempo] : seg)
      if (t >= from - 1e-9) bpm = tempo;
    t += 60.0 / bpm;
  }
  return b;
}

Signal Clicks(double len, const std::vector<std::pair<double, double>>& seg, double swing = 0) {
  Signal x;
  x.s.assign(size_t(len * kRate), 0.0f);
  x.beats = Grid(0.5, len - 0.2, seg);
  const auto hi = Click(1000), lo = Click(1500);
  for (size_t k = 0; k < x.beats.size(); ++k) {
    Add(x.s, x.beats[k], hi, 0.8f);
    // Swing: an off-beat click late in the beat (at 2/3 for a triplet swing).
    if (swing > 0 && k + 1 < x.beats.size())
      Add(x.s, x.beats[k] + swing * (x.beats[k + 1] - x.beats[k]), lo, 0.4f);
  }
  return x;
}

// A song: kick on every beat, a snare on two and four, hi-hats on the eighths (swung when
// swing is set), a bass that changes every bar and a chord pad.
Signal Song(double len, const std::vector<std::pair<double, double>>& seg, double swing,
            uint32_t seed) {
  Signal x;
  x.s.assign(size_t(len * kRate), 0.0f);
  x.beats = Grid(0.0, len - 0.3, seg);
  const auto kick = Kick(), snare = Noise(0.2, 25, seed), hat = Noise(0.05, 90, seed + 1);
  for (size_t k = 0; k < x.beats.size(); ++k) {
    const double b = x.beats[k], next = k + 1 < x.beats.size() ? x.beats[k + 1] : b + 0.5;
    Add(x.s, b, kick, 0.7f);
    if (k % 2 == 1) Add(x.s, b, snare, 0.35f);
    Add(x.s, b, hat, 0.15f);
    Add(x.s, b + (swing > 0 ? swing : 0.5) * (next - b), hat, 0.12f);
  }
  // Bass and pad under it all.
  const double notes[] = {110, 146.8, 130.8, 98};
  for (size_t i = 0; i < x.s.size(); ++i) {
    const double t = double(i) / kRate;
    size_t k = size_t(std::upper_bound(x.beats.begin(), x.beats.end(), t) - x.beats.begin());
    k = k ? k - 1 : 0;
    const double f = notes[(k / 4) % 4];
    const double since = t - x.beats[std::min(k, x.beats.size() - 1)];
    x.s[i] += float(0.2 * std::sin(2 * M_PI * f * t) * (0.5 + 0.5 * std::exp(-5 * since)));
    x.s[i] += float(0.04 * (std::sin(2 * M_PI * 440 * t) + std::sin(2 * M_PI * 554.4 * t) +
                            std::sin(2 * M_PI * 659.3 * t)));
  }
  return x;
}

void WriteWav(const std::string& path, const std::vector<float>& s) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(uint32_t(36 + s.size() * 2));
  f.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
  f.write("data", 4);
  u32(uint32_t(s.size() * 2));
  for (float v : s) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
}

int Synth(const std::string& dir) {
  struct Case {
    std::string name;
    Signal x;
  };
  std::vector<Case> cases;
  for (int bpm : {60, 80, 100, 120, 140, 160, 180, 200})
    cases.push_back({"clicks-" + std::to_string(bpm), Clicks(30, {{0, bpm}})});
  cases.push_back({"clicks-120-150", Clicks(30, {{0, 120}, {15, 150}})});
  cases.push_back({"clicks-150-100", Clicks(30, {{0, 150}, {15, 100}})});
  cases.push_back({"clicks-90-130-90", Clicks(36, {{0, 90}, {12, 130}, {24, 90}})});
  cases.push_back({"clicks-swing-100", Clicks(30, {{0, 100}}, 2.0 / 3)});
  cases.push_back({"clicks-swing-140", Clicks(30, {{0, 140}}, 2.0 / 3)});
  cases.push_back({"song-95", Song(40, {{0, 95}}, 0, 3)});
  cases.push_back({"song-128", Song(40, {{0, 128}}, 0, 5)});
  cases.push_back({"song-swing-110", Song(40, {{0, 110}}, 2.0 / 3, 7)});
  cases.push_back({"song-100-132", Song(40, {{0, 100}, {20, 132}}, 0, 9)});
  cases.push_back({"song-140-105", Song(40, {{0, 140}, {20, 105}}, 0, 11)});
  // A jingle: 11.5 s of song at 127 bpm, then silence to 15 s.
  Signal jingle = Song(11.5, {{0, 127}}, 0, 13);
  jingle.s.resize(size_t(15 * kRate), 0.0f);
  cases.push_back({"jingle-127", jingle});
  for (const Case& c : cases) {
    WriteWav(dir + "/" + c.name + ".wav", c.x.s);
    std::ofstream b(dir + "/" + c.name + ".beats");
    for (double t : c.x.beats) b << t << "\n";
  }
  return 0;
}

// ---- Measures -------------------------------------------------------------------------------

std::vector<double> ReadTimes(const std::string& path) {
  std::ifstream f(path);
  std::vector<double> t;
  for (double v; f >> v;) t.push_back(v);
  std::sort(t.begin(), t.end());
  return t;
}

// Matches each found time to at most one reference within the window: the F-measure.
double FMeasure(const std::vector<double>& found, const std::vector<double>& ref) {
  if (found.empty() || ref.empty()) return 0;
  std::vector<bool> used(ref.size(), false);
  int hits = 0;
  for (double t : found) {
    auto it = std::lower_bound(ref.begin(), ref.end(), t - kWindow);
    for (; it != ref.end() && *it <= t + kWindow; ++it)
      if (!used[size_t(it - ref.begin())]) {
        used[size_t(it - ref.begin())] = true;
        ++hits;
        break;
      }
  }
  const double p = double(hits) / double(found.size()), r = double(hits) / double(ref.size());
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// The reference at the level the tracker is asked for (70-160 bpm): every other beat, the
// phase that fits the found beats best, while faster; nothing is added below 70.
std::vector<double> Folded(const std::vector<double>& ref, const std::vector<double>& found) {
  std::vector<double> r = ref;
  for (;;) {
    if (r.size() < 4) return r;
    std::vector<double> iv;
    for (size_t k = 1; k < r.size(); ++k) iv.push_back(r[k] - r[k - 1]);
    std::nth_element(iv.begin(), iv.begin() + long(iv.size() / 2), iv.end());
    if (60.0 / iv[iv.size() / 2] <= 160) return r;
    std::vector<double> a, b;
    for (size_t k = 0; k < r.size(); ++k) (k % 2 ? b : a).push_back(r[k]);
    r = FMeasure(found, a) >= FMeasure(found, b) ? a : b;
  }
}

// The cuts' distance to the nearest reference beat: within the window, and on the phase.
void CutShares(const std::vector<double>& cuts, const std::vector<double>& ref, double& within,
               double& phase) {
  int w = 0, p = 0;
  for (double c : cuts) {
    auto it = std::lower_bound(ref.begin(), ref.end(), c);
    double best = 1e9, len = 0.5;
    for (auto j : {it - 1, it}) {
      if (j < ref.begin() || j >= ref.end()) continue;
      if (std::abs(c - *j) < std::abs(best)) {
        best = c - *j;
        const auto n = j + 1 < ref.end() ? j + 1 : j - 1;
        len = std::abs(*n - *j);
      }
    }
    w += std::abs(best) <= kWindow;
    p += std::abs(best) <= 0.175 * len;
  }
  within = cuts.empty() ? 0 : double(w) / double(cuts.size());
  phase = cuts.empty() ? 0 : double(p) / double(cuts.size());
}

// The first frame of each transition: the first that differs from the one before after a run
// of still ones.
std::vector<int> Cuts(const std::string& path, int w, int h) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> prev(size_t(w) * size_t(h)), cur(prev.size());
  std::vector<int> starts;
  bool still = true, first = true;
  for (int i = 0; f.read(reinterpret_cast<char*>(cur.data()), long(cur.size())); ++i) {
    if (!first) {
      long d = 0;
      for (size_t k = 0; k < cur.size(); ++k) d += std::abs(int(cur[k]) - int(prev[k]));
      const bool moved = double(d) / double(cur.size()) > 1.0;
      if (moved && still) starts.push_back(i);
      still = !moved;
    }
    first = false;
    prev.swap(cur);
  }
  return starts;
}

int Eval(int argc, char** argv) {
  const std::string name = argv[2], song = argv[3];
  const std::vector<double> ref = ReadTimes(argv[4]);
  media::MusicTrack music;
  music.Load({song});
  const media::Beats b = media::FindBeats(music);
  const std::vector<double> folded = Folded(ref, b.times);
  std::vector<double> iv;
  for (size_t k = 1; k < ref.size(); ++k) iv.push_back(ref[k] - ref[k - 1]);
  std::sort(iv.begin(), iv.end());
  const double refBpm = iv.empty() ? 0 : 60.0 / iv[iv.size() / 2];
  // The median distance of the found beats to the reference beats they match.
  std::vector<double> off;
  for (double t : b.times) {
    auto it = std::lower_bound(ref.begin(), ref.end(), t - kWindow);
    if (it != ref.end() && *it <= t + kWindow) off.push_back(t - *it);
  }
  std::sort(off.begin(), off.end());
  std::printf("| %s | %.0f | %.0f | %.3f | %.3f | %+.0f |", name.c_str(), refBpm, b.bpm,
              FMeasure(b.times, ref), FMeasure(b.times, folded),
              off.empty() ? 0.0 : 1000 * off[off.size() / 2]);
  if (argc >= 9) {
    const int w = std::atoi(argv[6]), h = std::atoi(argv[7]), fps = std::atoi(argv[8]);
    const double skip = argc >= 10 ? std::atof(argv[9]) : std::max(0.0, b.soundStart - 1.0 / fps);
    std::vector<double> cuts;
    for (int f : Cuts(argv[5], w, h)) cuts.push_back(skip + double(f) / fps);
    double within = 0, phase = 0;
    CutShares(cuts, ref, within, phase);
    // Where the video ends in the song, against where its sound ends.
    std::ifstream frames(argv[5], std::ios::binary | std::ios::ate);
    const double end = skip + double(frames.tellg()) / (double(w) * h) / fps;
    std::printf(" %zu | %.0f %% | %.0f %% | %.1f / %.1f s |", cuts.size(), 100 * within,
                100 * phase, end, b.soundEnd);
  }
  return 0;
}

// Another tracker's beats (a file of times) against the reference: " F | F at 70-160 |".
int Score(const std::string& found, const std::string& reference) {
  const std::vector<double> f = ReadTimes(found), ref = ReadTimes(reference);
  std::printf(" %.3f | %.3f |\n", FMeasure(f, ref), FMeasure(f, Folded(ref, f)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "synth" && argc == 3) return Synth(argv[2]);
  if (cmd == "eval" && argc >= 5) {
    try {
      return Eval(argc, argv);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "beats_eval: %s\n", e.what());
      return 1;
    }
  }
  if (cmd == "score" && argc == 4) return Score(argv[2], argv[3]);
  std::fprintf(
      stderr,
      "usage: beats_eval synth DIR | beats_eval score FOUND REF | beats_eval eval NAME SONG "
      "REF [FRAMES W H FPS [SKIP]]\n");
  return 2;
}
