/*
 * Turns a list of local sound files into one continuous stream of interleaved float samples, then
 * writes it to a video's sink with optional looping, start offset and closing fade. Load must come
 * first: it tries every song and takes the track's layout from the first one. Render maps output
 * times to positions in the joined songs and pulls samples through ReadSource, which keeps one
 * decoder open and moves it forward. Going backwards means reopening a song and decoding again.
 * Song lengths are learnt by decoding, either as playback passes a song's end or in a full Scan,
 * and looping depends on them.
 */
#include "platform/media/music.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/media/sink.h"
#include "platform/media/sinks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace media {
namespace {

std::string AvError(int e) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, buf, sizeof buf);
  return buf;
}

// The song's file, read by libavformat through callbacks of ours: the descriptor of a regular
// file opened without blocking, never a URL.
struct SongFile {
  // Owned by the SongReader that holds this struct; -1 means not open, which Release relies on.
  int fd = -1;
  int64_t size = 0;
  const std::atomic<bool>* cancel = nullptr;
  bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Gives libavformat the next bytes. A read of 0 bytes has to become AVERROR_EOF, since the
// callback reports the end by an error code. A read broken by a signal is tried again, with the
// cancel flag looked at before each try.
int ReadPacket(void* opaque, uint8_t* buf, int size) {
  auto* f = static_cast<SongFile*>(opaque);
  for (;;) {
    if (f->Cancelled()) return AVERROR_EXIT;
    const ssize_t n = ::read(f->fd, buf, size_t(size));
    if (n > 0) return int(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

// AVSEEK_SIZE is a question, not a move: it gets the size taken when the file was opened and
// leaves the position alone. AVSEEK_FORCE is masked out because lseek knows nothing of that bit.
int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  auto* f = static_cast<SongFile*>(opaque);
  if (whence & AVSEEK_SIZE) return f->size;
  const off_t r = lseek(f->fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : int64_t(r);
}

int Interrupted(void* opaque) { return static_cast<SongFile*>(opaque)->Cancelled() ? 1 : 0; }

// What a song's file names (another file, a URL) is never opened.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// True for a scheme made of letters, digits, plus, minus or dot before "://". It serves only to
// word the error for a name that does not exist, so a real file with such a name still opens.
bool LooksLikeUrl(const std::string& s) {
  const size_t at = s.find("://");
  if (at == std::string::npos || at == 0) return false;
  return std::all_of(s.begin(), s.begin() + long(at), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

// One song, decoded in order and resampled to the track's layout.
class SongReader {
 public:
  // Opens song; the first song of a track (layout null) chooses the layout into chosen.
  SongReader(const std::string& song, const AudioLayout* layout, bool opusOnly, AudioLayout* chosen,
             const std::atomic<bool>* cancel)
      : name_(song) {
    file_.cancel = cancel;
    try {
      Open(layout, opusOnly, chosen);
    } catch (...) {
      Release();  // no destructor runs for a constructor that throws
      throw;
    }
  }
  ~SongReader() { Release(); }
  // The callbacks given to libavformat hold the address of file_, so a reader must stay where it
  // was built.
  SongReader(const SongReader&) = delete;
  SongReader& operator=(const SongReader&) = delete;

  // The order matters: the demuxer goes before the I/O context it reads through, and the
  // descriptor last. The buffer is freed through io_ because libavformat may have replaced the one
  // it was given. Each pointer is left null and fd is -1, so a half-built reader can be released
  // too.
  void Release() {
    swr_free(&swr_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    av_packet_free(&pkt_);
    av_frame_free(&frame_);
    if (file_.fd >= 0) ::close(file_.fd);
    file_.fd = -1;
  }

  // Up to count samples (per channel) into out, fewer only at the song's end (0 then).
  int64_t Read(float* out, int64_t count) {
    int64_t done = 0;
    while (done < count) {
      // at_ counts floats, not samples per channel. With 2 channels and 2048 floats pending, a
      // request for 1000 samples moves at_ to 2000; the next call copies the 24 samples left and
      // then refills. The buffer is emptied first because Refill decodes only while pending_ is
      // empty.
      if (at_ == pending_.size()) {
        pending_.clear();
        at_ = 0;
        if (!Refill()) break;
        continue;
      }
      const int64_t n = std::min<int64_t>(count - done, int64_t(pending_.size() - at_) / ch_);
      std::memcpy(out + done * ch_, pending_.data() + at_, size_t(n) * size_t(ch_) * sizeof(float));
      at_ += size_t(n) * size_t(ch_);
      done += n;
    }
    return done;
  }
  // The length the file states, in seconds; negative when it states none.
  double DeclaredSeconds() const {
    return fmt_->duration > 0 ? double(fmt_->duration) / AV_TIME_BASE : -1.0;
  }

 private:
  // Cancellation is looked at first, so an error that libav reports because a callback was
  // interrupted comes out as MusicCancelled and not as a broken file.
  [[noreturn]] void Fail(const std::string& why) const {
    if (file_.Cancelled()) throw MusicCancelled(name_ + ": reading interrupted");
    throw std::runtime_error(name_ + ": " + why);
  }

  void Open(const AudioLayout* layout, bool opusOnly, AudioLayout* chosen) {
    // Without blocking (a FIFO would block in open itself), then checked on the open file.
    file_.fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file_.fd < 0) {
      if (errno == ENOENT && LooksLikeUrl(name_))
        Fail("not a local file (songs are read from files only)");
      Fail(errno == ENOENT
               ? "no such file"
               : std::string("the file cannot be opened (") + std::strerror(errno) + ")");
    }
    struct stat st {};
    if (fstat(file_.fd, &st) != 0 || !S_ISREG(st.st_mode))
      Fail(S_ISDIR(st.st_mode) ? "it is a folder, not a sound file" : "it is not a regular file");
    const int flags = fcntl(file_.fd, F_GETFL);
    // Once the file is known to be regular, blocking reads are restored.
    if (flags >= 0) fcntl(file_.fd, F_SETFL, flags & ~O_NONBLOCK);
    file_.size = int64_t(st.st_size);

    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (buffer) io_ = avio_alloc_context(buffer, kBuffer, 0, &file_, ReadPacket, nullptr, SeekFile);
    // Until avio_alloc_context succeeds the buffer still belongs to this code; afterwards Release
    // frees it through io_.
    if (!io_) av_free(buffer);
    fmt_ = avformat_alloc_context();
    if (!pkt_ || !frame_ || !io_ || !fmt_) Fail("out of memory");
    fmt_->pb = io_;
    // Tells libavformat that pb is the caller's, so closing the input leaves it for Release to
    // free.
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    fmt_->io_open = RefuseOpen;
    fmt_->interrupt_callback = AVIOInterruptCB{Interrupted, &file_};
    int r = avformat_open_input(&fmt_, name_.c_str(), nullptr, nullptr);  // frees fmt_ on failure
    if (r < 0) Fail("not a sound file that can be read (" + AvError(r) + ")");
    r = avformat_find_stream_info(fmt_, nullptr);
    if (r < 0) Fail("not a sound file that can be read (" + AvError(r) + ")");
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) Fail("holds no sound that can be decoded");
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_) Fail("out of memory");
    avcodec_parameters_to_context(dec_, fmt_->streams[stream_]->codecpar);
    dec_->thread_count = 1;
    r = avcodec_open2(dec_, codec, nullptr);
    if (r < 0) Fail("cannot decode its sound (" + AvError(r) + ")");

    AudioLayout l;
    if (layout) {
      l = *layout;
    } else {
      // Only the first song gets here. 44100 Hz is kept when the source has it, unless the track
      // must suit Opus, which has no such rate. Otherwise AudioLayout's own defaults stand, apart
      // from mono staying mono.
      if (!opusOnly && dec_->sample_rate == 44100) l.rate = 44100;
      if (dec_->ch_layout.nb_channels == 1) l.channels = 1;
      if (chosen) *chosen = l;
    }
    ch_ = l.channels;
    AVChannelLayout out;
    av_channel_layout_default(&out, l.channels);
    AVChannelLayout in;
    // Some files give a channel count without saying which channel is which. The resampler needs a
    // definite layout, so the default one for that count is used, with at least one channel.
    if (dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || dec_->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, dec_->ch_layout.nb_channels));
    else av_channel_layout_copy(&in, &dec_->ch_layout);
    // AV_SAMPLE_FMT_FLT is interleaved, so all channels land in a single plane; Convert passes
    // just one output pointer for that reason.
    r = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, l.rate, &in, dec_->sample_fmt,
                            dec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || swr_init(swr_) < 0) Fail("cannot resample its sound");
  }

  // Appends resampled samples to pending_. The resampler's upper estimate sizes the space and the
  // real count trims it: in stereo, room for 1100 samples adds 2200 floats, and 1024 received cuts
  // that to 2048. A failed conversion adds nothing. Null data with n of 0 brings out what the
  // resampler still holds.
  void Convert(const uint8_t** data, int n) {
    const int room = swr_get_out_samples(swr_, n);
    if (room <= 0) return;
    const size_t before = pending_.size();
    pending_.resize(before + size_t(room) * size_t(ch_));
    uint8_t* o[1] = {reinterpret_cast<uint8_t*>(pending_.data() + before)};
    const int got = swr_convert(swr_, o, room, data, n);
    pending_.resize(before + size_t(std::max(got, 0)) * size_t(ch_));
  }

  // One packet may yield several frames or none, so frames are taken until the decoder has no
  // more; that leaves it ready to accept the next packet.
  void Drain() {
    while (avcodec_receive_frame(dec_, frame_) >= 0) {
      Convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
      av_frame_unref(frame_);
    }
  }

  // Decodes until there are samples to give or the song has ended (false then). Packets a
  // decoder refuses here and there (a damaged frame in a long MP3) are passed over.
  bool Refill() {
    while (pending_.empty() && !ended_) {
      if (file_.Cancelled()) Fail("reading interrupted");
      if (av_read_frame(fmt_, pkt_) >= 0) {
        if (pkt_->stream_index == stream_ && avcodec_send_packet(dec_, pkt_) >= 0) Drain();
        av_packet_unref(pkt_);
      } else {
        // A cancelled read also makes av_read_frame fail. Without this check the song would seem
        // to end here, and a length too short could be recorded.
        if (file_.Cancelled()) Fail("reading interrupted");
        // The null packet tells the decoder that input is over, so it gives up its delayed frames.
        // The resampler is flushed after that, since those frames still pass through it.
        avcodec_send_packet(dec_, nullptr);
        Drain();
        Convert(nullptr, 0);
        ended_ = true;
      }
    }
    return !pending_.empty();
  }

  std::string name_;
  SongFile file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1, ch_ = 2;
  std::vector<float> pending_;  // decoded, not given yet (from at_)
  size_t at_ = 0;
  bool ended_ = false;
};

MusicTrack::MusicTrack() = default;
MusicTrack::~MusicTrack() = default;

void MusicTrack::Load(const std::vector<std::string>& songs, bool opusOnly,
                      const std::atomic<bool>* cancel) {
  QuietLibav();
  reader_.reset();
  songs_.clear();
  lengths_.clear();
  lengthKnown_ = false;
  song_ = 0;
  songStart_ = pos_ = written_ = 0;
  error_.clear();
  opusOnly_ = opusOnly;
  // Room for 2048 floats: 1024 samples in stereo or 2048 in mono, matching the count asked for
  // below.
  std::vector<float> first(size_t(1024) * 2);
  for (size_t i = 0; i < songs.size(); ++i) {
    AudioLayout chosen;
    SongReader r(songs[i], i == 0 ? nullptr : &layout_, opusOnly, &chosen, cancel);
    if (i == 0) layout_ = chosen;
    if (r.DeclaredSeconds() > double(kMaxSongSeconds))
      throw std::runtime_error(songs[i] + ": longer than " +
                               std::to_string(kMaxSongSeconds / 3600) +
                               " hours, the longest a song may be");
    if (r.Read(first.data(), 1024 * 2 / layout_.channels) == 0)
      throw std::runtime_error(songs[i] + ": no sound could be decoded from it");
  }
  // Set only after every song has passed, so a Load that throws leaves the track with no songs. A
  // length of -1 means not yet measured.
  songs_ = songs;
  lengths_.assign(songs.size(), -1);
}

void MusicTrack::Rewind(int64_t at) {
  // Back to the song that holds `at`, as far as the songs' lengths are known.
  reader_.reset();
  song_ = 0;
  songStart_ = 0;
  // With lengths 1000 and 500, a target of 1200 skips the first song and stops at the second,
  // giving songStart_ and pos_ of 1000; ReadSource then decodes and drops 200 samples. An unknown
  // length stops the search, as later songs cannot be placed.
  while (song_ < lengths_.size() && lengths_[song_] >= 0 && songStart_ + lengths_[song_] <= at)
    songStart_ += lengths_[song_++];
  pos_ = songStart_;
}

// Fills out with count samples per channel from position at in the joined songs. pos_ is the
// position of the next sample the reader will give, songStart_ that of the current song's first
// sample. A null reader_ means song song_ has yet to be opened.
void MusicTrack::ReadSource(float* out, int64_t at, int64_t count) {
  const int ch = layout_.channels;
  const int64_t limit = kMaxSongSeconds * layout_.rate;
  if (at < pos_) Rewind(at);
  std::vector<float> scratch;
  while (count > 0) {
    if (!reader_) {
      if (song_ >= songs_.size()) {  // after the last song: silence
        // When the target lies beyond pos_, this pass only moves pos_ there; the next pass writes
        // the silence.
        const int64_t n = at > pos_ ? 0 : count;
        std::fill(out, out + n * ch, 0.0f);
        out += n * ch;
        count -= n;
        pos_ = at > pos_ ? at : pos_ + n;
        continue;
      }
      reader_ = std::make_unique<SongReader>(songs_[song_], &layout_, opusOnly_, nullptr, nullptr);
    }
    // Samples before `at` are decoded and passed over.
    float* into = out;
    int64_t want = count;
    if (pos_ < at) {
      want = std::min<int64_t>(at - pos_, 8192);
      scratch.resize(size_t(want) * size_t(ch));
      into = scratch.data();
    }
    // Holds a song to the length limit even if its file stated no duration. At the limit want is
    // 0, which is then handled as the song's end.
    want = std::min(want, songStart_ + limit - pos_);
    const int64_t got = want > 0 ? reader_->Read(into, want) : 0;
    if (got == 0) {  // the song's end: the next one
      // Everything up to here has been decoded, so the exact length is now known and may spare
      // Length a full Scan.
      lengths_[song_] = pos_ - songStart_;
      songStart_ = pos_;
      ++song_;
      reader_.reset();
      continue;
    }
    pos_ += got;
    // Dropped samples move pos_ alone; out, count and at change only when samples reached the
    // caller.
    if (into == out) {
      out += got * ch;
      count -= got;
      at += got;
    }
  }
}

// Decodes all the songs from start to end, handing each block to the callback if there is one, and
// records exact lengths. It drops the current reader and finishes at position 0, so playback
// afterwards has to open a song again.
void MusicTrack::Scan(const std::function<void(const float*, int64_t)>& block,
                      const std::atomic<bool>* cancel) {
  reader_.reset();
  const int ch = layout_.channels;
  const int64_t limit = kMaxSongSeconds * layout_.rate;
  std::vector<float> buf(size_t(8192) * size_t(ch));
  for (size_t i = 0; i < songs_.size(); ++i) {
    SongReader r(songs_[i], &layout_, opusOnly_, nullptr, cancel);
    int64_t len = 0;
    for (int64_t got; (got = r.Read(buf.data(), 8192)) > 0;) {
      // The reader looks at the flag only when it needs more data; this check also covers blocks
      // served from samples already decoded.
      if (cancel && cancel->load(std::memory_order_relaxed))
        throw MusicCancelled(songs_[i] + ": reading interrupted");
      len += got;
      if (len > limit)
        throw std::runtime_error(songs_[i] + ": longer than " +
                                 std::to_string(kMaxSongSeconds / 3600) +
                                 " hours, the longest a song may be");
      if (block) block(buf.data(), got);
    }
    lengths_[i] = len;
  }
  lengthKnown_ = true;
  Rewind(0);
}

// May decode the whole track when some length is still unknown. Render calls it before reading any
// source samples, because a Scan moves the position.
int64_t MusicTrack::Length() {
  if (!lengthKnown_) {
    bool all = true;
    for (int64_t l : lengths_) all = all && l >= 0;
    if (all) lengthKnown_ = true;
    else Scan({});
  }
  int64_t n = 0;
  for (int64_t l : lengths_) n += l;
  return n;
}

bool MusicTrack::Render(float* out, int64_t from, int64_t count, int64_t videoEnd) {
  const int ch = layout_.channels;
  // A fadeEnd set to 0 or more wins over the video's end. If both are negative there is no fade
  // and no cut.
  const int64_t end = fadeEnd >= 0 ? fadeEnd : videoEnd;
  const int64_t fadeLen = int64_t(std::llround(fade * layout_.rate));
  try {
    const int64_t len = loop ? Length() : -1;
    for (int64_t i = 0; i < count;) {
      // A run of samples that follow each other in the songs: up to the loop's wrap.
      int64_t s = from + i + skip, n = count - i;
      if (loop && len > 0) {
        // With len 1000, skip 100, from 850 and count 200, the first run starts at 950 and takes
        // 50 samples; the second starts at 0 and takes 150. A len of 0 is kept out, as the
        // remainder would divide by zero.
        s %= len;
        n = std::min(n, len - s);
      }
      float* o = out + i * ch;
      ReadSource(o, s, n);
      for (int64_t k = 0; k < n; ++k) {
        const int64_t t = from + i + k;
        float gain = 1.0f;
        // For an end of 480000 and a fade of 96000 samples, gain is 1 at 384000, about 0.71 at
        // 432000 and 0 at 480000.
        if (end >= 0 && fadeLen > 0 && t >= end - fadeLen) {
          // A fade on a quarter sine: smooth at both ends, silent at the end.
          const double x = std::clamp(double(end - t) / double(fadeLen), 0.0, 1.0);
          gain = float(std::sin(x * M_PI / 2));
        }
        // Needed when the fade length is 0: the sound then stops dead at the end.
        if (end >= 0 && t >= end) gain = 0.0f;
        // Zero is stored outright instead of multiplied, so a sample that is not a finite number
        // still becomes silence.
        for (int c = 0; c < ch; ++c) o[k * ch + c] = gain > 0 ? o[k * ch + c] * gain : 0.0f;
      }
      i += n;
    }
  } catch (const std::exception& e) {
    error_ = e.what();
    // The whole block is silenced, including runs already rendered, so the caller gets no partial
    // sound.
    std::fill(out, out + count * ch, 0.0f);
    return false;
  }
  return true;
}

bool MusicTrack::WriteUpTo(VideoSink& sink, int64_t end, bool last) {
  // Until the last call the video's end is unknown, so the part that might have to fade is held
  // back. With a 2 second fade at 48000 Hz and an end of 240000, writing stops at 144000; the last
  // call writes the rest with the fade applied.
  const int64_t hold = last ? 0 : int64_t(std::llround(fade * layout_.rate));
  // The held-back target can fall below what is already written, or below zero; nothing is written
  // then.
  const int64_t target = std::max<int64_t>(written_, end - hold);
  std::vector<float> buf;
  while (written_ < target) {
    const int64_t n = std::min<int64_t>(target - written_, 8192);
    buf.resize(size_t(n) * size_t(layout_.channels));
    if (!Render(buf.data(), written_, n, last ? end : -1)) return false;
    // Cleared before the sink is called, so when this returns false an empty error_ points to the
    // sink and a filled one to the songs.
    error_.clear();
    if (!sink.WriteAudio(buf.data(), n)) return false;
    written_ += n;
  }
  return true;
}

}  // namespace media
