// The music under a show: songs decoded by libavcodec, resampled by libswresample to one rate
// and layout, one after another, then laid under the video: cut, looped and faded out at its
// end, and written to a sink in step with the frames.
//
// The songs are streamed: only the samples asked for are decoded (a few thousand at a time),
// so memory does not grow with the songs' length. Songs are local regular files, read through
// a file descriptor of our own: no URL, device or FIFO is opened, nor anything a song's file
// names (playlists and the like).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace media {

class VideoSink;

// The rate and channels songs are brought to: 48 kHz stereo, except 44.1 kHz when the first
// song has it and the format takes it (Opus takes only 48 kHz); one channel when the first
// song has one.
struct AudioLayout {
  int rate = 48000;
  int channels = 2;
};

// The longest song taken, in seconds (24 hours). A longer one is refused when it is loaded,
// or, when its file does not say its length, where reading it through passes the limit.
inline constexpr int64_t kMaxSongSeconds = 24 * 3600;

// Reading the songs was stopped by the cancel flag.
struct MusicCancelled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SongReader;

class MusicTrack {
 public:
  MusicTrack();
  ~MusicTrack();
  MusicTrack(const MusicTrack&) = delete;
  MusicTrack& operator=(const MusicTrack&) = delete;

  // Opens every song and decodes its first sound, so a song that cannot be played is an error
  // before anything starts. Throws std::runtime_error naming the song ("SONG: not a sound file
  // that can be read (...)"), MusicCancelled when cancel is set meanwhile. opusOnly: 48 kHz.
  void Load(const std::vector<std::string>& songs, bool opusOnly = false,
            const std::atomic<bool>* cancel = nullptr);
  const AudioLayout& Layout() const { return layout_; }

  // Reads every song through once (the first pass of an analysis), handing each run of
  // interleaved samples to block (which may be empty), and learns the exact length. Keeps
  // nothing of the samples. Throws as Load does.
  void Scan(const std::function<void(const float* samples, int64_t count)>& block,
            const std::atomic<bool>* cancel = nullptr);
  // Samples per channel of all the songs together; the first call reads them through (Scan)
  // unless that was done.
  int64_t Length();
  double Seconds() { return double(Length()) / layout_.rate; }
  bool LengthKnown() const { return lengthKnown_; }

  // How the music is laid under the video: repeated to cover it, and faded out over the
  // fade's seconds before its end (the video's end, or fadeEnd when set). Set before writing.
  bool loop = false;
  double fade = 2.0;
  int64_t fadeEnd = -1;  // sample where the fade reaches silence; -1: the video's end
  int64_t skip = 0;  // samples of the songs passed over at the start

  // Writes the music under the video up to sample `end` (its length so far) to the sink.
  // While the video's end is not known (last false) the fade's length is held back; with last
  // the rest is written and the sound ends at `end` exactly. False when the sink or a song
  // failed (Error() says which).
  bool WriteUpTo(VideoSink& sink, int64_t end, bool last);
  int64_t Written() const { return written_; }

  // The stream the encoder pulls: interleaved samples [from, from + count) of the music as laid
  // under a video ending at videoEnd (-1: not known yet, no fade from it). Reading on from the
  // last call decodes only what is new; an earlier range is decoded again from the song it
  // lies in. False when a song can no longer be read (Error() names it; out is then silence).
  bool Render(float* out, int64_t from, int64_t count, int64_t videoEnd);
  // Why the last Render or WriteUpTo failed, one line; empty when the sink did.
  const std::string& Error() const { return error_; }

 private:
  // Samples [at, at + count) of the songs one after another (silence after the last).
  void ReadSource(float* out, int64_t at, int64_t count);
  void Rewind(int64_t at);

  AudioLayout layout_;
  bool opusOnly_ = false;
  std::vector<std::string> songs_;
  std::vector<int64_t> lengths_;  // per song, -1 until read through
  bool lengthKnown_ = false;
  // The stream's place: the song open, the sample of all the songs it gives next.
  std::unique_ptr<SongReader> reader_;
  size_t song_ = 0;
  int64_t songStart_ = 0, pos_ = 0;
  int64_t written_ = 0;
  std::string error_;
};

}  // namespace media
