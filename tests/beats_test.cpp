// qifeng render --fit beats: transitions that start on the music's beats, found in a click
// track of known tempo (with one change of tempo), and the fallback for a song without beats.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/media/beats.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

// Dark and light by turn: every transition a large change.
void WritePictures(const std::string& dir, int n) {
  testsupport::PictureSet set;
  set.color = [](int i) { return i % 2 ? 0x141414u : 0xEBEBEBu; };
  testsupport::WritePictures(dir, n, set);
}

// Clicks of 1 kHz: silence for 1.3 s, 24 at 120 bpm, then 150 bpm to the end (21 s).
std::vector<double> ClickTrack(const std::string& path) {
  testsupport::Exec({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "aevalsrc='if(lt(t,1.3),0,if(lt(t,13.3),"
                     "sin(2*PI*1000*t)*exp(-80*mod(t-1.3,0.5)),sin(2*PI*1000*t)*exp(-80*mod(t-13.3,"
                     "0.4))))':s=44100:d=21",
                     "-ac", "2", path});
  std::vector<double> clicks;
  for (int k = 0; k < 24; ++k) clicks.push_back(1.3 + 0.5 * k);
  for (int k = 0; k < 20; ++k) clicks.push_back(13.3 + k * 0.4);
  return clicks;
}

// The frames at which a new transition begins: the first that differs from the one before
// after a run of still ones.
std::vector<int> TransitionStarts(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<int> starts;
  bool still = true;
  for (size_t i = 1; i < frames.size(); ++i) {
    int64_t d = 0;
    for (size_t k = 0; k < frames[i].size(); k += 7)
      d += std::abs(int(frames[i][k]) - int(frames[i - 1][k]));
    const bool moved = double(d) / double(frames[i].size() / 7) > 1.0;
    if (moved && still) starts.push_back(int(i));
    still = !moved;
  }
  return starts;
}

// A metronome at 120, then 150 bpm: the silence before the first click is left out, nine in
// ten transitions (here all) begin within 70 ms of a click, the tempo is the one most of the
// track keeps, and the summary counts the pictures the video shows.
TEST(Beats, TransitionsStartOnTheClicks) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 8);
  const std::vector<double> clicks = ClickTrack(dir.File("clicks.wav"));
  const std::string out = dir.File("beats.mp4");
  const std::string cmd = kBin + " render '" + dir.File("pics") + "' -o '" + out +
                          "' --size 160x120 --style Fade --fit beats --interval 1500 --audio '" +
                          dir.File("clicks.wav") + "'";
  testsupport::Proc p = testsupport::Run(cmd);
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.err.find("tempo 120 bpm, 8 of 8 pictures placed on the beat"), std::string::npos)
      << p.err;
  EXPECT_NE(p.err.find(": 8 pictures,"), std::string::npos) << p.err;
  const auto frames = testsupport::FfmpegFrames(out, 160, 120, nullptr);
  const std::vector<int> starts = TransitionStarts(frames);
  ASSERT_EQ(starts.size(), 8u) << testing::PrintToString(starts);
  // The video begins a frame before the first click (only the silence before it is skipped).
  const double skip = clicks[0] - 1.0 / 30;
  int near = 0;
  for (int s : starts) {
    double best = 1e9;
    for (double c : clicks) best = std::min(best, std::abs(skip + s / 30.0 - c));
    near += best <= 0.07;
    EXPECT_LE(best, 0.07) << "frame " << s;
  }
  EXPECT_GE(near * 10, int(starts.size()) * 9);
  EXPECT_GT(starts.back() / 30.0 + skip, 13.3) << "cuts in the faster part too";

  std::ifstream f1(out, std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(f1)), {});
  ASSERT_EQ(testsupport::Run(cmd + " -q").code, 0);
  std::ifstream f2(out, std::ios::binary);
  EXPECT_TRUE(first == std::string((std::istreambuf_iterator<char>(f2)), {})) << "same bytes twice";
}

// Pictures beyond the song's beats are left out: the last one stays to the end of the sound,
// the video ends with it, and the summary counts the pictures the video shows (at 10 frames a
// second too, where the next transition was due on the frame after the last).
TEST(Beats, MoreBeatsPerPictureThanTheSongHolds) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 6);
  const std::vector<double> clicks = ClickTrack(dir.File("clicks.wav"));
  for (const auto& [name, fps] : {std::pair{"b.mp4", 30}, std::pair{"b.avi", 10}}) {
    SCOPED_TRACE(name);
    const std::string out = dir.File(name);
    testsupport::Proc p =
        testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                         "' --size 160x120 --style Fade --fit beats --beats-per-picture 12 "
                         "--audio '" +
                         dir.File("clicks.wav") + "'");
    ASSERT_EQ(p.code, 0) << p.err;
    const size_t at = p.err.find(" of 6 pictures placed on the beat (the music ends first)");
    ASSERT_NE(at, std::string::npos) << p.err;
    const int placed = p.err[at - 1] - '0';
    EXPECT_NE(p.err.find(": " + std::to_string(placed) + " pictures,"), std::string::npos) << p.err;
    const auto frames = testsupport::FfmpegFrames(out, 160, 120, nullptr);
    EXPECT_EQ(TransitionStarts(frames).size(), size_t(placed));
    // The last click rings for about 60 ms; the video starts a frame before the first.
    const double end = clicks.back() + 0.06 - (clicks[0] - 1.0 / fps);
    EXPECT_NEAR(double(frames.size()) / fps, end, 1.5 / fps);
  }
}

// A riff at a steady tempo whose off-beats sound louder than its beats above the bass: a noise
// burst on every eighth, the off-beat's stronger, and the kick on the beat only. The beats land
// on the kick all through, not on the off-beats: at 150 bpm at 44.1 and 48 kHz (frames of 11.6
// and 10.7 ms; 34.45 and 37.5 frames a beat), and at 180 bpm, found at 90.
TEST(Beats, SteadyRiffKeepsTheKicksPhase) {
  for (const auto& [rate, bpm] : {std::pair{44100, 150}, {48000, 150}, {44100, 180}}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(bpm) + " bpm");
    const double beat = 60.0 / bpm, first = 0.5;
    std::vector<float> s(size_t(60 * rate), 0.0f);
    uint32_t seed = 7;
    auto add = [&](double at, double gain, bool kick) {
      const size_t from = size_t(at * rate);
      double ph = 0;
      for (size_t i = 0; i < size_t(0.15 * rate) && from + i < s.size(); ++i) {
        const double t = double(i) / rate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1 << 24) * 2 - 1) * std::exp(-40 * t);
        ph += 2 * M_PI * (50 + 120 * std::exp(-30 * t)) / rate;
        s[from + i] += float(gain * noise + (kick ? 0.6 * std::sin(ph) * std::exp(-10 * t) : 0));
      }
    };
    for (double t = first; t < 59; t += beat) {
      add(t, 0.2, true);
      add(t + beat / 2, 0.3, false);
    }
    const media::Beats b = media::FindBeats(s.data(), int64_t(s.size()), rate, 1);
    ASSERT_TRUE(b.steady);
    EXPECT_NEAR(b.bpm, bpm > 160 ? bpm / 2 : bpm, 2);
    ASSERT_GE(b.times.size(), 80u);
    int on = 0;
    for (double t : b.times) {
      const double phase = std::fmod(t - first + beat, beat) / beat;
      on += std::min(phase, 1 - phase) * beat <= 0.07;
    }
    EXPECT_GE(on * 10, int(b.times.size()) * 9) << on << " of " << b.times.size() << " on the kick";
  }
}

// White noise and a held tone have no beat: a warning, and the show fitted to their length.
TEST(Beats, NoBeatFallsBackToTheSongsLength) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 3);
  for (const char* source : {"anoisesrc=d=6:c=white:seed=3", "sine=frequency=300:d=6"}) {
    SCOPED_TRACE(source);
    testsupport::Run(std::string("ffmpeg -nostdin -v error -y -f lavfi -i ") + source + " '" +
                     dir.File("song.mp3") + "'");
    testsupport::Proc p =
        testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + dir.File("n.mp4") +
                         "' --size 160x120 --fit beats --audio '" + dir.File("song.mp3") + "'");
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.err.find("qifeng render: warning: no steady beat found in the music; the show is "
                         "fitted to its length instead (--fit audio)\n"),
              std::string::npos)
        << p.err;
    EXPECT_NE(p.err.find("to end with the music (6.0 s)"), std::string::npos) << p.err;
  }
}

}  // namespace
