// qifeng render with music: the sound each container takes, how the show and the song are
// fitted, the fade at the end, and songs that cannot be read.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

void WritePictures(const std::string& dir, int n) {
  testsupport::PictureSet set;
  set.color = [](int i) { return uint32_t((40 * i) & 0xFF) << 16 | 0xC864u; };
  testsupport::WritePictures(dir, n, set);
}

// A 440 Hz tone of the given length (ffmpeg's sine source).
std::string Tone(const testsupport::TempDir& dir, double seconds, const std::string& ext) {
  const std::string path = dir.File("tone" + std::to_string(int(seconds * 10)) + "." + ext);
  testsupport::Exec({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=" + std::to_string(seconds), "-ac", "2", path});
  return path;
}

// Where the last packet of the stream ends, in seconds.
double StreamEnd(const std::string& file, const char* stream) {
  const std::string csv =
      testsupport::Run(std::string("ffprobe -v error -select_streams ") + stream +
                       " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + file + "'")
          .out;
  double end = 0;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    end = std::max(end, std::stod(line.substr(0, comma)) + std::stod(line.substr(comma + 1)));
  }
  return end;
}

// The sound decoded as 8 kHz mono samples.
std::vector<int16_t> Sound(const std::string& file) {
  const std::string raw = testsupport::Exec({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-vn",
                                             "-ac", "1", "-ar", "8000", "-f", "s16le", "-"})
                              .out;
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

double Rms(const std::vector<int16_t>& s, double from, double to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(from * 8000); i < size_t(to * 8000) && i < s.size(); ++i, ++n)
    sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / double(n)) : 0;
}

std::string Codec(const std::string& file, const char* stream) {
  return testsupport::Run(std::string("ffprobe -v error -select_streams ") + stream +
                          " -show_entries stream=codec_name -of csv=p=0 '" + file + "'")
      .out;
}

struct Container {
  const char* name;
  const char* audioCodec;
  double frame;  // one video frame, seconds
};

class MusicUnder : public testing::TestWithParam<Container> {};

// --fit none: the show keeps its 3.2 s; the 12 s song is cut there with a fade, and both
// streams end within a frame of each other. ffmpeg plays the file without a warning (a PCM
// AVI only has its channel layout guessed: the format's header carries none).
TEST_P(MusicUnder, LongSongIsCutWithAFade) {
  const Container c = GetParam();
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 2);
  const std::string song = Tone(dir, 12, "flac"), out = dir.File(c.name);
  const std::string cmd = kBin + " render '" + dir.File("pics") + "' -o '" + out +
                          "' --size 160x120 -q --audio '" + song + "' --audio-fade 1";
  testsupport::Proc p = testsupport::Run(cmd);
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(Codec(out, "a"), std::string(c.audioCodec) + "\n");
  const double v = StreamEnd(out, "v"), a = StreamEnd(out, "a");
  EXPECT_NEAR(v, 3.2, c.frame / 2);
  EXPECT_NEAR(a, v, c.frame) << "sound and picture end together";
  testsupport::Proc play =
      testsupport::Exec({"ffmpeg", "-nostdin", "-v", "warning", "-i", out, "-f", "null", "-"});
  EXPECT_EQ(play.code, 0);
  std::string warnings = play.err;
  if (std::string(c.name).ends_with(".avi"))
    warnings = warnings.substr(std::min(warnings.size(), warnings.find('\n') + 1));
  EXPECT_EQ(warnings.find("Guessed"), std::string::npos);
  EXPECT_EQ(warnings, "");
  const auto s = Sound(out);
  const double before = Rms(s, 1.0, 2.0), last = Rms(s, 2.7, 3.2);
  EXPECT_GT(before, 1000);
  EXPECT_LT(last, before * 0.6) << "the last half second is fading";
  EXPECT_LT(Rms(s, 3.15, 3.2), before * 0.1);

  std::ifstream f1(out, std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(f1)), {});
  ASSERT_EQ(testsupport::Run(cmd).code, 0);
  std::ifstream f2(out, std::ios::binary);
  EXPECT_TRUE(first == std::string((std::istreambuf_iterator<char>(f2)), {})) << "same bytes twice";
}

INSTANTIATE_TEST_SUITE_P(Render, MusicUnder,
                         testing::Values(Container{"m.mp4", "aac", 1.0 / 30},
                                         Container{"w.webm", "opus", 1.0 / 30},
                                         Container{"a.avi", "pcm_s16le", 0.1}),
                         [](const testing::TestParamInfo<Container>& i) {
                           return std::string(i.param.name).substr(2);
                         });

// --fit audio: every hold is chosen so that the show ends when the 5 s song does.
TEST(Music, FitAudioEndsTheShowWithTheSong) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 3);
  const std::string out = dir.File("fit.mp4");
  testsupport::Proc p =
      testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                       "' --size 160x120 --fit audio --audio '" + Tone(dir, 5, "mp3") + "'");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.err.find("each picture held 1.07 s to end with the music (5.0 s)"), std::string::npos)
      << p.err;
  EXPECT_NEAR(StreamEnd(out, "v"), 5.0, 1.0 / 30);
  EXPECT_NEAR(StreamEnd(out, "a"), StreamEnd(out, "v"), 1.0 / 30);
  EXPECT_GT(Rms(Sound(out), 4.5, 4.9), 1000) << "the song plays to its end, not faded";
}

// --fit loop repeats a short song under the whole show; --fit none leaves silence after it.
TEST(Music, ShortSongLoopsOrIsFollowedBySilence) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 2);
  const std::string song = Tone(dir, 1.2, "wav");
  for (const char* fit : {"loop", "none"}) {
    SCOPED_TRACE(fit);
    const std::string out = dir.File(std::string(fit) + ".webm");
    testsupport::Proc p =
        testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                         "' --size 160x120 -q --fit " + fit + " --audio '" + song + "'");
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NEAR(StreamEnd(out, "a"), 3.2, 1.0 / 30);
    const auto s = Sound(out);
    EXPECT_GT(Rms(s, 0.2, 1.0), 1000);
    if (std::string(fit) == "loop") {
      EXPECT_GT(Rms(s, 1.4, 2.2), 1000);
    } else {
      EXPECT_LT(Rms(s, 1.4, 2.2), 30);
    }
  }
}

// Two songs play one after another.
TEST(Music, SongsFollowEachOther) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 3);
  const std::string out = dir.File("two.mp4");
  const std::string a = Tone(dir, 1, "wav");
  const std::string b = dir.File("quiet.wav");
  testsupport::Run(
      "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=300:duration=2 -af volume=0.1 '" + b +
      "'");
  testsupport::Proc p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                                         "' --size 160x120 -q --audio '" + a + "' --audio '" + b +
                                         "' --audio '" + a + "'");
  ASSERT_EQ(p.code, 0) << p.err;
  const auto s = Sound(out);
  const double loud = Rms(s, 0.2, 0.8), quiet = Rms(s, 1.3, 2.7), again = Rms(s, 3.2, 3.8);
  EXPECT_GT(loud, 3 * quiet);
  EXPECT_GT(quiet, 100);
  EXPECT_GT(again, 3 * quiet);
}

// A FLAC file whose header says it lasts 25 hours (it holds one second).
void WriteLongFlac(const std::string& path) {
  testsupport::Exec({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=300:sample_rate=8000:d=1", path});
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char b[8];
  f.seekg(18);
  f.read(reinterpret_cast<char*>(b), 8);
  uint64_t v = 0;
  for (unsigned char c : b) v = v << 8 | c;
  v = (v & ~((uint64_t(1) << 36) - 1)) | uint64_t(8000) * 3600 * 25;  // STREAMINFO's sample count
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<unsigned char>(v & 0xFF);
  f.seekp(18);
  f.write(reinterpret_cast<char*>(b), 8);
}

TEST(Music, BadSongsAndOptionsAreOneLineAndNoFile) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  std::ofstream(dir.File("song.mp3")) << "not a song at all";
  ASSERT_EQ(mkfifo(dir.File("pipe.mp3").c_str(), 0600), 0);
  fs::create_directory(dir.File("folder.mp3"));
  WriteLongFlac(dir.File("long.flac"));
  const std::string pics = "'" + dir.File("pics") + "'";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"-o '" + dir.File("a.mp4") + "' --audio '" + dir.File("song.mp3") + "'", 1,
       "song.mp3: not a sound file"},
      {"-o '" + dir.File("a.mp4") + "' --audio '" + dir.File("gone.mp3") + "'", 1,
       "gone.mp3: no such file"},
      // Only regular local files are opened: nothing blocks, no socket is made.
      {"-o '" + dir.File("a.mp4") + "' --audio '" + dir.File("pipe.mp3") + "'", 1,
       "pipe.mp3: it is not a regular file"},
      {"-o '" + dir.File("a.mp4") + "' --audio /dev/zero", 1,
       "/dev/zero: it is not a regular file"},
      {"-o '" + dir.File("a.mp4") + "' --audio '" + dir.File("folder.mp3") + "'", 1,
       "folder.mp3: it is a folder"},
      {"-o '" + dir.File("a.mp4") + "' --audio http://127.0.0.1:9/song.mp3", 1,
       "http://127.0.0.1:9/song.mp3: not a local file (songs are read from files only)"},
      {"-o '" + dir.File("a.mp4") + "' --audio '" + dir.File("long.flac") + "'", 1,
       "long.flac: longer than 24 hours, the longest a song may be"},
      {"-o '" + dir.File("a.gif") + "' --audio '" + dir.File("song.mp3") + "'", 2,
       "a GIF file has no sound"},
      {"-o '" + dir.File("a.mp4") + "' --audio x.mp3 --fit stretch", 2,
       "--fit takes none, audio, loop or beats"},
      {"-o '" + dir.File("a.mp4") + "' --fit audio", 2, "--fit needs the music"},
      {"-o '" + dir.File("a.mp4") + "' --audio x.mp3 --audio-fade -1", 2,
       "--audio-fade takes seconds"},
  };
  for (const Case& c : cases) {
    testsupport::Proc p = testsupport::Run(kBin + " render " + pics + " " + c.args + " -q");
    EXPECT_EQ(p.code, c.code) << c.args;
    EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
    if (c.code == 1) {
      EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5)
      << "pics/ and the songs";
}

}  // namespace

namespace {

// The songs are streamed: a 40-minute song (921 MB as 48 kHz stereo samples) under a short
// show renders within 400 MB of data; Ctrl-C while its beats are being found ends the render
// with 130 and one line.
TEST(Music, LongSongIsStreamed) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 2);
  const std::string song = dir.File("long.wav");
  testsupport::Run(
      "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=220:sample_rate=8000:d=2400 "
      "-ac 2 -c:a pcm_u8 '" +
      song + "'");
  const std::string out = dir.File("long.mp4");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit;  // a sanitizer's shadow memory does not fit under a data limit
  const std::string after = "3";  // past the slower start, while the song is still read
#else
  const std::string limit = "prlimit --data=400000000 ";
  const std::string after = "0.5";
#endif
  testsupport::Proc p = testsupport::Run(limit + kBin + " render '" + dir.File("pics") + "' -o '" +
                                         out + "' --size 64x48 -q --audio '" + song + "'");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NEAR(StreamEnd(out, "a"), 3.2, 1.0 / 30);
  EXPECT_GT(Rms(Sound(out), 0.5, 2.5), 1000);

  p = testsupport::Run("timeout --preserve-status -s INT " + after + " " + kBin + " render '" +
                       dir.File("pics") + "' -o '" + dir.File("cut.mp4") +
                       "' --size 64x48 -q --fit beats --audio '" + song + "'");
  EXPECT_EQ(p.code, 130) << p.err;
  EXPECT_EQ(p.err, "qifeng render: interrupted\n");
  EXPECT_FALSE(fs::exists(dir.File("cut.mp4")));
}

}  // namespace
