// MP4 (H.264), WebM (VP9) and GIF files through libavformat and libavcodec. Frames are turned
// from BGR(X) into the encoder's format by YuvConverter (BT.709, limited range); a GIF's palette
// is made for the whole video by libavfilter's palettegen and applied by paletteuse.
//
// Determinism: libx264 and libvpx are run with a fixed number of threads (kCodecThreads, not
// the machine's core count), libav's bit-exact flags are set (no version strings, no random
// Matroska identifiers), so the same frames give the same bytes on every machine.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/media/sinks.h"
#include "platform/media/yuv.h"
#include "platform/vfw/vfw.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace media {
namespace {

constexpr int kCodecThreads = 4;

}  // namespace

// libav's own messages are kept from the terminal: our error line says what failed, and the
// last message libav gave on this thread, if any, says why.
thread_local std::string t_lastLog;
namespace {
void QuietLog(void* avcl, int level, const char* fmt, va_list vl) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int print = 0;
  av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &print);
  std::string l = line;
  while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
  t_lastLog = l;
}

}  // namespace

void QuietLibav() {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_callback(QuietLog); });
  t_lastLog.clear();
}

namespace {

// The system's error number a libav error stands for (AVERROR(ENOSPC)…), 0 for libav's own.
int SystemError(int e) { return e < 0 && e > -4096 ? -e : 0; }

std::string AvError(int e) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, buf, sizeof buf);
  return buf;
}

// libvpx's speed (cpu-used) nearest to a libx264 preset.
int VpxSpeed(const std::string& preset) {
  static const char* names[] = {"veryslow", "slower",   "slow",      "medium",   "fast",
                                "faster",   "veryfast", "superfast", "ultrafast"};
  static const int speed[] = {0, 1, 2, 4, 5, 6, 7, 8, 8};
  for (size_t i = 0; i < std::size(names); ++i)
    if (preset == names[i]) return speed[i];
  return 4;
}

// The frames' layout from the bitmap header of a sample; what is wrong with it, or "".
std::string ReadFrameHeader(const uint8_t* sample, Container c, int& w, int& h, int& bits,
                            bool& bottomUp, int64_t& stride) {
  if (!sample) return "no frame to set the video up from";
  vfw::BITMAPINFOHEADER b;
  std::memcpy(&b, sample, sizeof b);
  if ((b.BitCount != 32 && b.BitCount != 24) || b.Compression != vfw::BI_RGB || b.Width <= 0 ||
      b.Height == 0)
    return "frames of " + std::to_string(b.BitCount) + " bits cannot be written as " +
           ContainerName(c);
  w = b.Width;
  h = b.Height < 0 ? -b.Height : b.Height;
  bits = b.BitCount;
  bottomUp = b.Height > 0;
  stride = vfw::DibStride(w, bits);
  return {};
}

struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A file of frames written once and read back in any order: the GIF's second pass. It lives
// beside the output and has no name (removed by the system when closed).
class Spool {
 public:
  ~Spool() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& besides) {
    namespace fs = std::filesystem;
    // Beside the file the name leads to (a /proc/self/fd/N name leads to the real one), or in
    // the temporary folder when that folder takes no file.
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(besides), ec);
    if (ec) p = fs::path(besides);
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string& dir :
         {p.has_parent_path() ? p.parent_path().string() : std::string("."),
          std::string(tmp && *tmp ? tmp : "/tmp")}) {
      fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        std::string tmpl = dir + "/.qifeng-spool.XXXXXX";
        fd_ = mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd_ >= 0) unlink(tmpl.c_str());
      }
      if (fd_ >= 0) return true;
    }
    return false;
  }
  bool Write(const uint8_t* p, size_t n) {
    for (size_t done = 0; done < n;) {
      const ssize_t k = pwrite(fd_, p + done, n - done, end_ + off_t(done));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += size_t(k);
    }
    end_ += off_t(n);
    return true;
  }
  bool Read(uint8_t* p, size_t n, off_t at) const {
    for (size_t done = 0; done < n;) {
      const ssize_t k = pread(fd_, p + done, n - done, at + off_t(done));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += size_t(k);
    }
    return true;
  }
  off_t End() const { return end_; }

 private:
  int fd_ = -1;
  off_t end_ = 0;
};

// Whether the muxer wants the codec's headers apart from the packets (MP4's avcC).
bool WantsGlobalHeader(const SinkSettings& s) {
  std::string muxer = s.muxer;
  if (muxer.empty()) muxer = s.container == Container::Mp4 ? "mp4" : "webm";
  const AVOutputFormat* f = av_guess_format(muxer.c_str(), nullptr, nullptr);
  return f && (f->flags & AVFMT_GLOBALHEADER);
}

// H.264 or VP9 from the recorder's frames: the colour conversion, the padding of odd sizes and
// the encoder, with the settings every encoder of a sink shares.
class LibavVideo : public VideoEncoder {
 public:
  // fromZero: the stream starts at position 0, which the first frame fills up to its own (a
  // whole file); else it starts at the first frame's position (a part of one).
  LibavVideo(const SinkSettings& s, bool globalHeader, bool fromZero)
      : s_(s), globalHeader_(globalHeader), fromZero_(fromZero) {}
  ~LibavVideo() override {
    avcodec_free_context(&venc_);
    av_packet_free(&pkt_);
  }
  bool Open(const uint8_t* sample) override;
  bool Encode(const void* pixels, int64_t position, std::vector<Packet>& out) override;
  bool Finish(std::vector<Packet>& out) override;
  std::vector<uint8_t> StreamHeader() const override {
    if (!venc_ || !venc_->extradata) return {};
    return {venc_->extradata, venc_->extradata + venc_->extradata_size};
  }
  AVCodecContext* Context() const { return venc_; }
  // The packets are handed on here in place of being collected (the sink's own encoder).
  std::function<bool(AVPacket*)> OnPacket;

 private:
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why + (t_lastLog.empty() ? "" : " (" + t_lastLog + ")");
    return false;
  }
  bool Convert(const uint8_t* pixels);
  bool Send(AVFrame* f, std::vector<Packet>& out);

  SinkSettings s_;
  bool globalHeader_, fromZero_;
  int inW_ = 0, inH_ = 0, inBits_ = 32, width_ = 0, height_ = 0;
  bool bottomUp_ = true;
  int64_t inStride_ = 0;
  AVCodecContext* venc_ = nullptr;
  AVPacket* pkt_ = nullptr;
  YuvConverter yuv_;
  FramePtr frame_;  // the last frame converted (repeated through skipped positions)
  int64_t last_ = -1;  // the last position written
};

bool LibavVideo::Open(const uint8_t* sample) {
  QuietLibav();
  if (const std::string why =
          ReadFrameHeader(sample, s_.container, inW_, inH_, inBits_, bottomUp_, inStride_);
      !why.empty())
    return Fail(why);
  width_ = inW_ + (inW_ & 1);
  height_ = inH_ + (inH_ & 1);
  std::string name = s_.encoder;
  if (name.empty()) name = s_.container == Container::Mp4 ? "libx264" : "libvpx-vp9";
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec)
    return Fail(std::string("the ") + ContainerName(s_.container) + " encoder " + name +
                " is not in this libavcodec (Debian's libavcodec59 has it)");
  venc_ = avcodec_alloc_context3(codec);
  frame_.reset(av_frame_alloc());
  pkt_ = av_packet_alloc();
  if (!venc_ || !frame_ || !pkt_) return Fail("out of memory");
  venc_->width = width_;
  venc_->height = height_;
  venc_->time_base = AVRational{1, s_.fps};
  venc_->framerate = AVRational{s_.fps, 1};
  venc_->sample_aspect_ratio = AVRational{1, 1};
  venc_->pix_fmt = AV_PIX_FMT_YUV420P;
  venc_->flags |= AV_CODEC_FLAG_BITEXACT;
  if (globalHeader_) venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  venc_->color_primaries = AVCOL_PRI_BT709;
  venc_->color_trc = AVCOL_TRC_BT709;
  venc_->colorspace = AVCOL_SPC_BT709;
  venc_->color_range = AVCOL_RANGE_MPEG;
  venc_->thread_count = s_.threads > 0 ? s_.threads : kCodecThreads;
  const int crf = s_.crf >= 0 ? s_.crf : DefaultCrf(s_.container);
  if (s_.container == Container::Mp4) {
    av_opt_set(venc_->priv_data, "preset", s_.preset.c_str(), 0);
    av_opt_set_double(venc_->priv_data, "crf", crf, 0);
    // No frames buffered for a look-ahead thread of its own (the bytes are the same).
    std::string params = s_.lookaheadInLine ? "sync-lookahead=0" : "";
    // libx264's AVX-512 code reads memory it never wrote: the same frames gave different
    // bytes from run to run. Its other code gives the same bytes on every instruction set.
    if (__builtin_cpu_supports("avx512f"))
      params += (params.empty() ? "" : ":") + std::string("asm=AVX2,LZCNT,BMI2");
    if (!params.empty()) av_opt_set(venc_->priv_data, "x264-params", params.c_str(), 0);
  } else {
    venc_->bit_rate = 0;  // constant quality
    av_opt_set_int(venc_->priv_data, "crf", crf, 0);
    av_opt_set(venc_->priv_data, "deadline", "good", 0);
    av_opt_set_int(venc_->priv_data, "cpu-used", VpxSpeed(s_.preset), 0);
    av_opt_set_int(venc_->priv_data, "row-mt", 1, 0);
  }
  const int r = avcodec_open2(venc_, codec, nullptr);
  if (r < 0) return Fail("cannot open the " + name + " encoder: " + AvError(r));

  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width_;
  frame_->height = height_;
  frame_->color_primaries = AVCOL_PRI_BT709;
  frame_->color_trc = AVCOL_TRC_BT709;
  frame_->colorspace = AVCOL_SPC_BT709;
  frame_->color_range = AVCOL_RANGE_MPEG;
  frame_->sample_aspect_ratio = AVRational{1, 1};
  if (av_frame_get_buffer(frame_.get(), 0) < 0) return Fail("out of memory");
  return true;
}

bool LibavVideo::Convert(const uint8_t* pixels) {
  if (av_frame_make_writable(frame_.get()) < 0) return Fail("out of memory");
  // The pad column and row (odd sizes) keep the player's colour.
  const BgrImage in{bottomUp_ ? pixels + (inH_ - 1) * inStride_ : pixels,
                    bottomUp_ ? -inStride_ : inStride_, inW_, inH_, inBits_ / 8};
  yuv_.Convert(in, s_.padColor,
               {frame_->data[0], frame_->data[1], frame_->data[2], frame_->linesize[0],
                frame_->linesize[1], frame_->linesize[2]});
  return true;
}

bool LibavVideo::Send(AVFrame* f, std::vector<Packet>& out) {
  int r = avcodec_send_frame(venc_, f);
  if (r < 0) return Fail("encoding failed: " + AvError(r));
  for (;;) {
    r = avcodec_receive_packet(venc_, pkt_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("encoding failed: " + AvError(r));
    if (OnPacket) {
      if (!OnPacket(pkt_)) return false;
      continue;
    }
    Packet& p = out.emplace_back();
    p.data.assign(pkt_->data, pkt_->data + pkt_->size);
    p.pts = pkt_->pts;
    p.dts = pkt_->dts;
    p.duration = pkt_->duration;
    p.key = pkt_->flags & AV_PKT_FLAG_KEY;
    av_packet_unref(pkt_);
  }
}

bool LibavVideo::Encode(const void* pixels, int64_t position, std::vector<Packet>& out) {
  if (!venc_) return Fail("the encoder is not open");
  if (!pixels || position <= last_) {
    error_ = "frames must come at rising positions";  // refused; the stream goes on
    return false;
  }
  // Skipped positions show the frame before them: it is encoded again there. Positions
  // before the first frame (of a stream that starts at 0) show the first.
  for (int64_t p = last_ + 1; last_ >= 0 && p < position; ++p) {
    frame_->pts = p;
    if (!Send(frame_.get(), out)) return false;
  }
  if (!Convert(static_cast<const uint8_t*>(pixels))) return false;
  // (An encoder's first frame is a key frame.)
  for (int64_t p = last_ < 0 && fromZero_ ? 0 : position; p <= position; ++p) {
    frame_->pts = p;
    if (!Send(frame_.get(), out)) return false;
  }
  last_ = position;
  return true;
}

bool LibavVideo::Finish(std::vector<Packet>& out) { return venc_ && Send(nullptr, out); }

class LibavSink : public VideoSink {
 public:
  explicit LibavSink(const SinkSettings& s) : s_(s) {}
  ~LibavSink() override { Release(); }

  bool Open(const std::string& path, const uint8_t* sample) override;
  bool WriteFrame(const void* pixels, int64_t position) override;
  bool WriteAudio(const float* samples, int64_t count) override;
  bool Close() override;
  std::unique_ptr<VideoEncoder> NewEncoder() const override {
    if (s_.container == Container::Gif) return nullptr;
    return std::make_unique<LibavVideo>(s_, WantsGlobalHeader(s_), false);
  }
  bool WritePacket(const Packet& p) override;
  std::vector<uint8_t> StreamHeader() const override { return header_; }

 private:
  // err: the system's error number behind it (ENOSPC…), 0 when none.
  bool Fail(const std::string& why, int err = 0) {
    if (error_.empty()) {
      error_ = why + (t_lastLog.empty() ? "" : " (" + t_lastLog + ")");
      errno_ = err;
    }
    failed_ = true;
    return false;
  }
  bool OpenVideo();
  bool OpenAudio();
  bool OpenGifGraphs();
  // Sends a frame (none: the end) to an encoder and muxes what comes out.
  bool Encode(AVCodecContext* c, AVStream* st, AVFrame* f);
  // Muxes a packet of the video encoder (its times in frames).
  bool MuxVideo(AVPacket* p);
  bool EncodeAudioFrames(bool last);
  // Top-down BGRA rows with full alpha, of the input size (the GIF's frames).
  void ToBgra(const uint8_t* pixels, uint8_t* out) const;
  bool GifFinish();
  // A BGRA frame of the input size, its rows packed, from the sink's pool: its memory serves
  // again once libavfilter lets go of it. None when out of memory.
  FramePtr BgraFrame(int64_t pts);
  void Release();

  SinkSettings s_;
  std::string path_;
  const uint8_t* sample_ = nullptr;  // during Open
  bool opened_ = false, failed_ = false, headerWritten_ = false;
  int inW_ = 0, inH_ = 0, inBits_ = 32;
  bool bottomUp_ = true;
  int64_t inStride_ = 0;

  AVFormatContext* fmt_ = nullptr;
  std::unique_ptr<LibavVideo> video_;  // H.264 and VP9
  std::vector<uint8_t> header_;  // its stream header
  AVRational videoBase_{1, 1};  // its time base
  AVCodecContext* venc_ = nullptr;  // the video encoder's context (GIF: the sink's own)
  AVStream* vst_ = nullptr;
  AVCodecContext* aenc_ = nullptr;
  AVStream* ast_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVPacket* outPkt_ = nullptr;  // a packet given to WritePacket
  std::vector<Packet> none_;  // the sink's own encoder hands its packets on at once
  int64_t last_ = -1;  // the last position written

  // Sound.
  AVAudioFifo* fifo_ = nullptr;
  FramePtr aframe_;
  std::vector<float> audioBuf_;  // one frame's interleaved samples
  int64_t audioPts_ = 0;

  // GIF: the palette's statistics during the writes, then the frames again from the spool.
  AVFilterGraph* palGraph_ = nullptr;
  AVFilterContext* palIn_ = nullptr;
  AVFilterContext* palOut_ = nullptr;
  Spool spool_;
  std::vector<off_t> spoolAt_;  // per position, where its frame lies in the spool
  std::vector<uint8_t> bgra_, prevBgra_;
  AVBufferPool* bgraPool_ = nullptr;
};

bool LibavSink::Open(const std::string& path, const uint8_t* sample) {
  QuietLibav();
  Release();
  error_.clear();
  failed_ = false;
  path_ = path;
  opened_ = true;
  if (const std::string why =
          ReadFrameHeader(sample, s_.container, inW_, inH_, inBits_, bottomUp_, inStride_);
      !why.empty())
    return Fail(why);
  if (s_.fps < 1 || s_.fps > 60) return Fail("the frame rate must be from 1 to 60 frames a second");
  const bool gif = s_.container == Container::Gif;
  if (gif && s_.audioChannels > 0) return Fail("a GIF file has no sound");
  width_ = gif ? inW_ : inW_ + (inW_ & 1);
  height_ = gif ? inH_ : inH_ + (inH_ & 1);

  std::string muxer = s_.muxer;
  if (muxer.empty())
    muxer = s_.container == Container::Mp4    ? "mp4"
            : s_.container == Container::WebM ? "webm"
                                              : "gif";
  int r = avformat_alloc_output_context2(&fmt_, nullptr, muxer.c_str(), path.c_str());
  if (r < 0 || !fmt_) return Fail("the " + muxer + " muxer is not available: " + AvError(r));
  fmt_->flags |= AVFMT_FLAG_BITEXACT;
  pkt_ = av_packet_alloc();
  outPkt_ = av_packet_alloc();
  if (!pkt_ || !outPkt_) return Fail("out of memory");
  sample_ = sample;
  const bool video = OpenVideo();
  sample_ = nullptr;
  if (!video) return false;
  if (s_.audioChannels > 0 && !OpenAudio()) return false;
  if (gif && !OpenGifGraphs()) return false;

  r = avio_open(&fmt_->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return Fail("cannot create " + path + ": " + AvError(r), SystemError(r));
  AVDictionary* opts = nullptr;
  if (s_.container == Container::Mp4) av_dict_set(&opts, "movflags", "+faststart", 0);
  if (muxer == "gif") av_dict_set(&opts, "loop", "0", 0);
  r = avformat_write_header(fmt_, &opts);
  av_dict_free(&opts);
  if (r < 0) return Fail("cannot write " + path + ": " + AvError(r), SystemError(r));
  headerWritten_ = true;
  if (s_.packetsOnly && video_) {
    video_.reset();  // its packets come from encoders of their own
    venc_ = nullptr;
  }
  return true;
}

bool LibavSink::OpenVideo() {
  vst_ = avformat_new_stream(fmt_, nullptr);
  if (!vst_) return Fail("out of memory");
  if (s_.container != Container::Gif) {
    video_ = std::make_unique<LibavVideo>(s_, fmt_->oformat->flags & AVFMT_GLOBALHEADER, true);
    video_->OnPacket = [this](AVPacket* p) { return MuxVideo(p); };
    if (!video_->Open(sample_)) return Fail(video_->Error());
    venc_ = video_->Context();
  } else {
    std::string name = s_.encoder.empty() ? std::string("gif") : s_.encoder;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) return Fail("the GIF encoder " + name + " is not in this libavcodec");
    venc_ = avcodec_alloc_context3(codec);
    if (!venc_) return Fail("out of memory");
    venc_->width = width_;
    venc_->height = height_;
    venc_->time_base = AVRational{1, s_.fps};
    venc_->framerate = AVRational{s_.fps, 1};
    venc_->sample_aspect_ratio = AVRational{1, 1};
    venc_->pix_fmt = AV_PIX_FMT_PAL8;
    venc_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(venc_, codec, nullptr);
    if (r < 0) return Fail("cannot open the " + name + " encoder: " + AvError(r));
  }
  const int r = avcodec_parameters_from_context(vst_->codecpar, venc_);
  if (r < 0) return Fail("cannot set up the video stream: " + AvError(r));
  if (video_) header_ = video_->StreamHeader();
  videoBase_ = venc_->time_base;
  vst_->time_base = venc_->time_base;
  vst_->avg_frame_rate = venc_->framerate;
  vst_->sample_aspect_ratio = venc_->sample_aspect_ratio;
  return true;
}

bool LibavSink::MuxVideo(AVPacket* p) {
  av_packet_rescale_ts(p, videoBase_, vst_->time_base);
  p->stream_index = vst_->index;
  const int r = av_interleaved_write_frame(fmt_, p);
  if (r < 0) return Fail("cannot write " + path_ + ": " + AvError(r), SystemError(r));
  return true;
}

bool LibavSink::WritePacket(const Packet& p) {
  if (!headerWritten_ || failed_ || s_.container == Container::Gif)
    return Fail("the file is not open");
  if (p.data.empty() || av_new_packet(outPkt_, int(p.data.size())) < 0)
    return Fail("out of memory");
  std::memcpy(outPkt_->data, p.data.data(), p.data.size());
  outPkt_->pts = p.pts;
  outPkt_->dts = p.dts;
  outPkt_->duration = p.duration;
  outPkt_->flags = p.key ? AV_PKT_FLAG_KEY : 0;
  const bool ok = MuxVideo(outPkt_);
  av_packet_unref(outPkt_);
  return ok;
}

bool LibavSink::OpenAudio() {
  const bool mp4 = s_.container == Container::Mp4;
  const char* name = mp4 ? "aac" : "libopus";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return Fail(std::string("the audio encoder ") + name + " is not in this libavcodec");
  aenc_ = avcodec_alloc_context3(codec);
  ast_ = avformat_new_stream(fmt_, nullptr);
  aframe_.reset(av_frame_alloc());
  if (!aenc_ || !ast_ || !aframe_) return Fail("out of memory");
  aenc_->sample_rate = s_.audioRate;
  av_channel_layout_default(&aenc_->ch_layout, s_.audioChannels);
  aenc_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) {
      aenc_->sample_fmt = *f;
      break;
    }
  aenc_->bit_rate = mp4 ? 192000 : 160000;
  aenc_->time_base = AVRational{1, s_.audioRate};
  aenc_->flags |= AV_CODEC_FLAG_BITEXACT;
  if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(aenc_, codec, nullptr);
  if (r < 0) return Fail(std::string("cannot open the ") + name + " encoder: " + AvError(r));
  r = avcodec_parameters_from_context(ast_->codecpar, aenc_);
  if (r < 0) return Fail("cannot set up the sound stream: " + AvError(r));
  ast_->time_base = aenc_->time_base;
  fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, s_.audioChannels, 4096);
  if (!fifo_) return Fail("out of memory");
  return true;
}

bool LibavSink::OpenGifGraphs() {
  palGraph_ = avfilter_graph_alloc();
  if (!palGraph_) return Fail("out of memory");
  palGraph_->nb_threads = 1;
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                inW_, inH_, int(AV_PIX_FMT_BGRA), s_.fps);
  AVFilterContext* gen = nullptr;
  if (avfilter_graph_create_filter(&palIn_, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                   palGraph_) < 0 ||
      avfilter_graph_create_filter(&gen, avfilter_get_by_name("palettegen"), "gen",
                                   "max_colors=256:reserve_transparent=0:stats_mode=full", nullptr,
                                   palGraph_) < 0 ||
      avfilter_graph_create_filter(&palOut_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, palGraph_) < 0 ||
      avfilter_link(palIn_, 0, gen, 0) < 0 || avfilter_link(gen, 0, palOut_, 0) < 0 ||
      avfilter_graph_config(palGraph_, nullptr) < 0)
    return Fail("cannot set up the GIF's palette (libavfilter palettegen)");
  if (!spool_.Open(path_))
    return Fail("cannot write " + path_ + ": " + std::strerror(errno), errno);
  bgra_.resize(size_t(inW_) * size_t(inH_) * 4);
  return true;
}

void LibavSink::ToBgra(const uint8_t* pixels, uint8_t* out) const {
  for (int y = 0; y < inH_; ++y) {
    const uint8_t* s = pixels + size_t(bottomUp_ ? inH_ - 1 - y : y) * size_t(inStride_);
    uint8_t* d = out + size_t(y) * size_t(inW_) * 4;
    if (inBits_ == 32) {
      for (int x = 0; x < inW_; ++x) {
        uint32_t v;
        std::memcpy(&v, s + 4 * x, 4);
        v |= 0xFF000000u;
        std::memcpy(d + 4 * x, &v, 4);
      }
    } else {
      for (int x = 0; x < inW_; ++x) {
        d[4 * x] = s[3 * x], d[4 * x + 1] = s[3 * x + 1], d[4 * x + 2] = s[3 * x + 2],
              d[4 * x + 3] = 0xFF;
      }
    }
  }
}

bool LibavSink::Encode(AVCodecContext* c, AVStream* st, AVFrame* f) {
  int r = avcodec_send_frame(c, f);
  if (r < 0) return Fail("encoding failed: " + AvError(r));
  for (;;) {
    r = avcodec_receive_packet(c, pkt_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("encoding failed: " + AvError(r));
    av_packet_rescale_ts(pkt_, c->time_base, st->time_base);
    pkt_->stream_index = st->index;
    r = av_interleaved_write_frame(fmt_, pkt_);
    if (r < 0) return Fail("cannot write " + path_ + ": " + AvError(r), SystemError(r));
  }
}

bool LibavSink::WriteFrame(const void* pixels, int64_t position) {
  if (!headerWritten_ || failed_ || (!video_ && s_.container != Container::Gif))
    return Fail("the file is not open");
  if (!pixels || position <= last_) {
    error_ = "frames must come at rising positions";  // refused; the file goes on
    return false;
  }
  const auto* px = static_cast<const uint8_t*>(pixels);
  if (s_.container == Container::Gif) {
    ToBgra(px, bgra_.data());
    const off_t prev = spoolAt_.empty() ? -1 : spoolAt_.back();
    off_t at = prev;
    if (prev < 0 || bgra_ != prevBgra_) {
      // A new picture: into the spool and the palette's statistics.
      at = spool_.End();
      if (!spool_.Write(bgra_.data(), bgra_.size()))
        return Fail("cannot write " + path_ + ": " + std::strerror(errno), errno);
      FramePtr f = BgraFrame(position);
      if (!f) return Fail("out of memory");
      std::memcpy(f->data[0], bgra_.data(), bgra_.size());
      if (av_buffersrc_add_frame_flags(palIn_, f.get(), AV_BUFFERSRC_FLAG_PUSH) < 0)
        return Fail("cannot make the GIF's palette");
      prevBgra_.swap(bgra_);
      bgra_.resize(prevBgra_.size());
    }
    while (int64_t(spoolAt_.size()) < position) spoolAt_.push_back(prev < 0 ? at : prev);
    spoolAt_.push_back(at);
    last_ = position;
    return true;
  }
  if (!video_->Encode(px, position, none_)) return Fail(video_->Error());
  last_ = position;
  return true;
}

bool LibavSink::WriteAudio(const float* samples, int64_t count) {
  if (!headerWritten_ || failed_) return Fail("the file is not open");
  if (!aenc_)
    return Fail(std::string("this ") + ContainerName(s_.container) + " file has no sound stream");
  if (count <= 0) return true;
  void* data[1] = {const_cast<float*>(samples)};
  if (av_audio_fifo_write(fifo_, data, int(count)) < count) return Fail("out of memory");
  return EncodeAudioFrames(false);
}

bool LibavSink::EncodeAudioFrames(bool last) {
  const int size = aenc_->frame_size > 0 ? aenc_->frame_size : 1024;
  const int ch = s_.audioChannels;
  while (av_audio_fifo_size(fifo_) >= size || (last && av_audio_fifo_size(fifo_) > 0)) {
    const int n = std::min(size, av_audio_fifo_size(fifo_));
    std::vector<float>& buf = audioBuf_;
    buf.assign(size_t(size) * size_t(ch), 0.0f);  // a short last frame is padded with silence
    void* data[1] = {buf.data()};
    av_audio_fifo_read(fifo_, data, n);
    const bool small = aenc_->codec->capabilities &
                       (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    const int samples = n < size && small ? n : size;
    // The frame's buffer serves again once the encoder has let go of it.
    AVFrame* f = aframe_.get();
    if (f->buf[0] && f->nb_samples == samples) {
      if (av_frame_make_writable(f) < 0) return Fail("out of memory");
    } else {
      av_frame_unref(f);
      f->format = aenc_->sample_fmt;
      f->nb_samples = samples;
      f->sample_rate = aenc_->sample_rate;
      if (av_channel_layout_copy(&f->ch_layout, &aenc_->ch_layout) < 0 ||
          av_frame_get_buffer(f, 0) < 0)
        return Fail("out of memory");
    }
    if (aenc_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
      for (int c = 0; c < ch; ++c) {
        float* d = reinterpret_cast<float*>(f->data[c]);
        for (int i = 0; i < samples; ++i) d[i] = buf[size_t(i) * size_t(ch) + size_t(c)];
      }
    } else if (aenc_->sample_fmt == AV_SAMPLE_FMT_FLT) {
      std::memcpy(f->data[0], buf.data(), size_t(samples) * size_t(ch) * 4);
    } else if (aenc_->sample_fmt == AV_SAMPLE_FMT_S16) {
      int16_t* d = reinterpret_cast<int16_t*>(f->data[0]);
      for (size_t i = 0; i < size_t(samples) * size_t(ch); ++i)
        d[i] = int16_t(std::clamp(buf[i] * 32767.0f, -32768.0f, 32767.0f));
    } else {
      return Fail("the sound encoder takes no float or 16-bit samples");
    }
    f->pts = audioPts_;
    audioPts_ += samples;
    if (!Encode(aenc_, ast_, f)) return false;
  }
  return true;
}

FramePtr LibavSink::BgraFrame(int64_t pts) {
  if (!bgraPool_) bgraPool_ = av_buffer_pool_init(bgra_.size(), nullptr);
  FramePtr f(av_frame_alloc());
  if (!bgraPool_ || !f || !(f->buf[0] = av_buffer_pool_get(bgraPool_))) return nullptr;
  f->data[0] = f->buf[0]->data;
  f->linesize[0] = inW_ * 4;
  f->format = AV_PIX_FMT_BGRA;
  f->width = inW_;
  f->height = inH_;
  f->pts = pts;
  return f;
}

bool LibavSink::GifFinish() {
  // The palette, from every distinct frame.
  if (av_buffersrc_add_frame(palIn_, nullptr) < 0) return Fail("cannot make the GIF's palette");
  FramePtr palette(av_frame_alloc());
  if (!palette || av_buffersink_get_frame(palOut_, palette.get()) < 0)
    return Fail("cannot make the GIF's palette");

  AVFilterGraph* g = avfilter_graph_alloc();
  if (!g) return Fail("out of memory");
  std::unique_ptr<AVFilterGraph, void (*)(AVFilterGraph*)> guard(
      g, [](AVFilterGraph* p) { avfilter_graph_free(&p); });
  g->nb_threads = 1;
  char args[128], pargs[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                inW_, inH_, int(AV_PIX_FMT_BGRA), s_.fps);
  std::snprintf(pargs, sizeof pargs, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                palette->width, palette->height, palette->format, s_.fps);
  AVFilterContext *in = nullptr, *pin = nullptr, *use = nullptr, *out = nullptr;
  if (avfilter_graph_create_filter(&in, avfilter_get_by_name("buffer"), "in", args, nullptr, g) <
          0 ||
      avfilter_graph_create_filter(&pin, avfilter_get_by_name("buffer"), "pal", pargs, nullptr, g) <
          0 ||
      avfilter_graph_create_filter(&use, avfilter_get_by_name("paletteuse"), "use",
                                   "dither=sierra2_4a:diff_mode=rectangle:alpha_threshold=0",
                                   nullptr, g) < 0 ||
      avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, g) < 0 ||
      avfilter_link(in, 0, use, 0) < 0 || avfilter_link(pin, 0, use, 1) < 0 ||
      avfilter_link(use, 0, out, 0) < 0 || avfilter_graph_config(g, nullptr) < 0)
    return Fail("cannot set up the GIF's palette (libavfilter paletteuse)");
  palette->pts = 0;
  if (av_buffersrc_add_frame(pin, palette.get()) < 0 || av_buffersrc_add_frame(pin, nullptr) < 0)
    return Fail("cannot apply the GIF's palette");
  FramePtr out8(av_frame_alloc());
  if (!out8) return Fail("out of memory");
  auto drain = [&]() {
    for (;;) {
      const int r = av_buffersink_get_frame(out, out8.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail("cannot apply the GIF's palette");
      out8->pict_type = AV_PICTURE_TYPE_NONE;
      const bool ok = Encode(venc_, vst_, out8.get());
      av_frame_unref(out8.get());
      if (!ok) return false;
    }
  };
  for (size_t p = 0; p < spoolAt_.size(); ++p) {
    FramePtr f = BgraFrame(int64_t(p));
    if (!f) return Fail("out of memory");
    if (!spool_.Read(f->data[0], bgra_.size(), spoolAt_[p]))
      return Fail("cannot read back the GIF's frames");
    if (av_buffersrc_add_frame(in, f.get()) < 0) return Fail("cannot apply the GIF's palette");
    if (!drain()) return false;
  }
  if (av_buffersrc_add_frame(in, nullptr) < 0) return Fail("cannot apply the GIF's palette");
  return drain();
}

bool LibavSink::Close() {
  if (!opened_) return true;
  bool ok = !failed_ && headerWritten_;
  if (ok && s_.container == Container::Gif) ok = GifFinish();
  if (ok && aenc_) ok = EncodeAudioFrames(true) && Encode(aenc_, ast_, nullptr);
  if (ok && video_) ok = video_->Finish(none_) || Fail(video_->Error());
  else if (ok && venc_) ok = Encode(venc_, vst_, nullptr);
  if (headerWritten_) {
    const int r = av_write_trailer(fmt_);
    if (ok && r < 0) ok = Fail("cannot write " + path_ + ": " + AvError(r), SystemError(r));
  }
  if (fmt_ && fmt_->pb) {
    if (ok && fmt_->pb->error < 0)
      ok = Fail("cannot write " + path_ + ": " + AvError(fmt_->pb->error),
                SystemError(fmt_->pb->error));
    if (const int c = avio_closep(&fmt_->pb); c < 0 && ok)
      ok = Fail("cannot write " + path_, SystemError(c));
  }
  Release();
  return ok;
}

void LibavSink::Release() {
  opened_ = headerWritten_ = false;
  if (fmt_) {
    if (fmt_->pb) avio_closep(&fmt_->pb);
    avformat_free_context(fmt_);
    fmt_ = nullptr;
  }
  if (video_) venc_ = nullptr;  // the encoder's own
  video_.reset();
  avcodec_free_context(&venc_);
  avcodec_free_context(&aenc_);
  av_packet_free(&pkt_);
  av_packet_free(&outPkt_);
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  avfilter_graph_free(&palGraph_);
  av_buffer_pool_uninit(&bgraPool_);  // its buffers still held go when let go of
  aframe_.reset();
  vst_ = ast_ = nullptr;
}

}  // namespace

std::unique_ptr<VideoSink> MakeLibavSink(const SinkSettings& s) {
  return std::make_unique<LibavSink>(s);
}

}  // namespace media
