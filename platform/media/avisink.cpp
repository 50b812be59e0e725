// The AVI sink: the recorder's own path through the vfw layer, byte for byte as before.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/media/sinks.h"
#include "platform/vfw/avirecording.h"
#include "platform/vfw/msvc_encoder.h"

namespace media {
namespace {

// Microsoft Video 1 apart from the file: the compressor of the AVI sink's compressed stream.
class MsvcEncoder : public VideoEncoder {
 public:
  explicit MsvcEncoder(const SinkSettings& s) {
    msvc::Settings m;
    m.quality = int(s.quality);
    m.keyFrameEvery = int(s.keyFrameEvery);
    m.threads = s.threads;
    enc_ = std::make_unique<msvc::Encoder>(m);
  }
  // The sample is a bitmap header with its pixels after it; the header is copied out with memcpy,
  // so the pointer needs no alignment. SetInput answers with a text, and an empty one means
  // success.
  bool Open(const uint8_t* sample) override {
    if (!sample) return false;
    vfw::BITMAPINFOHEADER h;
    std::memcpy(&h, sample, sizeof h);
    error_ = enc_->SetInput(sample, vfw::DibPixelOffset(h));
    return error_.empty();
  }
  bool Encode(const void* pixels, int64_t position, std::vector<Packet>& out) override {
    // last_ starts at -1, so position 0 is the lowest taken. Gaps are allowed, but a repeated
    // position is refused before a packet is added to out.
    if (position <= last_ || !pixels) {
      error_ = "frames must come at rising positions";
      return false;
    }
    Packet& p = out.emplace_back();
    p.key = enc_->Encode(static_cast<const uint8_t*>(pixels), p.data);
    // Packets leave in the order the frames came, so decoding and display times are the same.
    p.pts = p.dts = last_ = position;
    return true;
  }
  // Encode hands over each frame's packet at once, so nothing is held back to flush here.
  bool Finish(std::vector<Packet>&) override { return true; }
  std::vector<uint8_t> StreamHeader() const override { return enc_->OutputFormat(); }

 private:
  std::unique_ptr<msvc::Encoder> enc_;
  int64_t last_ = -1;
};

// Frames reach the file by two routes: WriteFrame passes pixels to avi_, while WritePacket stores
// data already compressed by an encoder such as NewEncoder gives. Both need Open first.
class AviSink : public VideoSink {
 public:
  explicit AviSink(const SinkSettings& s) : avi_(Recording(s)), settings_(s) {}

  bool Open(const std::string& path, const uint8_t* sample) override {
    path_ = path;
    if (!sample) return Fail();
    vfw::BITMAPINFOHEADER h;
    std::memcpy(&h, sample, sizeof h);
    width_ = h.Width;
    // A negative height marks a bitmap stored top row first; only its size matters here.
    height_ = h.Height < 0 ? -h.Height : h.Height;
    imageSize_ = int32_t(h.SizeImage);
    // This encoder lives just long enough to yield the stream header. If it cannot open, header_
    // is left as it was and the file is still opened.
    MsvcEncoder e(settings_);
    if (e.Open(sample)) header_ = e.StreamHeader();
    // Fail returns false, so it both records the error and gives the method's result.
    return avi_.Open(path, sample) == vfw::AVIERR_OK || Fail();
  }
  bool WriteFrame(const void* pixels, int64_t position) override {
    // The recording takes 32-bit positions; a larger one would be cut by the cast below.
    if (position > INT32_MAX) return Fail();
    return avi_.WritePixels(pixels, imageSize_, int32_t(position)) == vfw::AVIERR_OK || Fail();
  }
  bool WriteAudio(const float* samples, int64_t count) override {
    if (settings_.audioChannels <= 0) {
      error_ = "this AVI file has no sound stream";
      return false;
    }
    // A count is of sample frames, one value per channel: 100 frames in stereo give 200 values.
    const size_t n = size_t(count) * size_t(settings_.audioChannels);
    pcm_.resize(n);
    // Clamping comes first, as louder input would overflow 16 bits. Full scale is 32767 both ways,
    // so -1.0 gives -32767 and 0.5 gives 16384.
    for (size_t i = 0; i < n; ++i)
      pcm_[i] = int16_t(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return avi_.WriteAudio(pcm_.data(), int32_t(count)) == vfw::AVIERR_OK || Fail();
  }
  bool Close() override {
    avi_.Close();
    return true;
  }
  std::unique_ptr<VideoEncoder> NewEncoder() const override {
    return std::make_unique<MsvcEncoder>(settings_);
  }
  bool WritePacket(const Packet& p) override {
    if (p.pts > INT32_MAX || p.data.empty()) return Fail();
    return avi_.WritePacket(p.data.data(), int32_t(p.data.size()), p.key, int32_t(p.pts)) ==
               vfw::AVIERR_OK ||
           Fail();
  }
  std::vector<uint8_t> StreamHeader() const override { return header_; }

 private:
  static vfw::RecordingSettings Recording(const SinkSettings& s) {
    vfw::RecordingSettings r;
    r.playbackRate = uint32_t(s.fps);
    r.quality = s.quality;
    r.keyFrameEvery = s.keyFrameEvery;
    r.threads = s.threads;
    // A negative rate or channel count becomes 0; cast straight to unsigned, -1 would turn into a
    // huge number.
    r.audioRate = uint32_t(std::max(s.audioRate, 0));
    r.audioChannels = uint16_t(std::max(s.audioChannels, 0));
    return r;
  }
  // The specified text, then the file and the system's reason on a line of their own.
  bool Fail() {
    error_ = std::string(vfw::kCreateFailed.text) + "\n" + path_;
    errno_ = vfw::LastFileError();
    if (errno_) error_ += ": " + std::error_code(errno_, std::generic_category()).message();
    return false;
  }
  vfw::AviRecording avi_;
  SinkSettings settings_;
  int32_t imageSize_ = 0;
  // Kept between calls so that its memory is used again.
  std::vector<int16_t> pcm_;
  std::string path_;
  std::vector<uint8_t> header_;
};

}  // namespace

std::unique_ptr<VideoSink> MakeAviSink(const SinkSettings& s) {
  return std::make_unique<AviSink>(s);
}

std::unique_ptr<VideoSink> MakeSink(const SinkSettings& s) {
  if (s.container == Container::Avi) return MakeAviSink(s);
  return MakeLibavSink(s);
}

}  // namespace media
