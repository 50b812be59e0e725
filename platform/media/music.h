// The music under a show: songs decoded by libavcodec, resampled by libswresample to one rate
// and layout, one after another, then laid under the video: cut, looped and faded out at its
// end, and written to a sink in step with the frames.
#pragma once
#include <cstdint>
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

class MusicTrack {
 public:
  // Decodes the songs, one after another. Throws std::runtime_error naming the song that
  // cannot be read or decoded ("SONG: not a sound file we can read"). opusOnly: 48 kHz.
  void Load(const std::vector<std::string>& songs, bool opusOnly = false);
  const AudioLayout& Layout() const { return layout_; }
  // Samples per channel of all the songs together.
  int64_t Length() const { return int64_t(samples_.size()) / layout_.channels; }
  double Seconds() const { return double(Length()) / layout_.rate; }
  const std::vector<float>& Samples() const { return samples_; }  // interleaved

  // How the music is laid under the video: repeated to cover it, and faded out over the
  // fade's seconds before its end (the video's end, or fadeEnd when set). Set before writing.
  bool loop = false;
  double fade = 2.0;
  int64_t fadeEnd = -1;  // sample where the fade reaches silence; -1: the video's end
  int64_t skip = 0;  // samples of the songs passed over at the start

  // Writes the music under the video up to sample `end` (its length so far) to the sink.
  // While the video's end is not known (last false) the fade's length is held back; with last
  // the rest is written and the sound ends at `end` exactly.
  bool WriteUpTo(VideoSink& sink, int64_t end, bool last);
  int64_t Written() const { return written_; }

  // Interleaved samples [from, from + count) of the music as laid under a video ending at
  // videoEnd (-1: not known yet, no fade from it).
  void Render(float* out, int64_t from, int64_t count, int64_t videoEnd) const;

 private:
  AudioLayout layout_;
  std::vector<float> samples_;  // interleaved
  int64_t written_ = 0;
};

}  // namespace media
