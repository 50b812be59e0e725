// Video files of every output format behind one interface: a sink takes the recorder's frames
// (packed device-independent bitmaps, in the format of the first one) at stream positions, and
// the sound under them, and completes the file when closed.
//
// The formats, chosen by the output's file name:
//   .avi               Microsoft Video 1 (the vfw layer), PCM sound
//   .mp4 .m4v .mov     H.264 (libx264), yuv420p, BT.709, index at the front; AAC sound
//   .webm .mkv         VP9 (libvpx), yuv420p; Opus sound
//   .gif               a looping animated GIF with one palette made for the whole video
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vfw/msvc_encoder.h"

namespace media {

enum class Container { Avi, Mp4, WebM, Gif };

// The container a file name asks for, by its extension (any case); none for others.
std::optional<Container> ContainerOf(const std::string& path);
// ".avi, .mp4, .m4v, .mov, .webm, .mkv, .gif": what ContainerOf knows.
const char* SupportedExtensions();
// The frame rate a format is written at unless asked otherwise: 10 for AVI and GIF, 30 else.
int DefaultFps(Container c);
// The frame rates every format takes (a raw AVI encode takes up to kMaxAviFps).
inline constexpr int kMinFps = 1, kMaxFps = 60, kMaxAviFps = 1000;
// Whether a format carries sound (GIF does not), and the one line that refuses music for one
// that does not: "a GIF file has no sound; --audio needs .mp4, .webm or .avi".
bool TakesSound(Container c);
std::string NoSoundMessage(Container c);
// Microsoft Video 1's quality and key-frame distance unless asked otherwise.
inline constexpr uint32_t kDefaultQuality = uint32_t(msvc::kDefaultQuality),
                          kDefaultKeyFrameEvery = 5;
// The size a format codes a w x h video at: Microsoft Video 1 whole blocks of 4 x 4, H.264 and
// VP9 in 4:2:0 even sides (padded), GIF any size; why, when it differs.
struct CodedSize {
  int32_t width = 0, height = 0;
  std::string reason;
};
CodedSize CodedSizeOf(Container c, int32_t w, int32_t h);
// libavformat's muxer for a file name: "mov" for .mov, "matroska" for .mkv, else the
// container's own ("avi", "mp4", "webm", "gif"); empty for an unknown extension.
std::string MuxerOf(const std::string& path);
// The name of the format in messages: "AVI", "MP4", "WebM", "GIF".
const char* ContainerName(Container c);
// The quality (CRF) H.264 and VP9 are encoded at unless asked otherwise.
int DefaultCrf(Container c);
// The speed presets of --preset (libx264's names), and whether p is one.
bool IsPreset(const std::string& p);
inline constexpr const char* kPresets =
    "ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow";

struct SinkSettings {
  Container container = Container::Avi;
  std::string muxer;  // libavformat's muxer (MuxerOf); empty: the container's own
  int fps = 10;  // frames per second, 1 to 60 (AVI: up to 1000)

  // Microsoft Video 1.
  uint32_t quality = kDefaultQuality;
  uint32_t keyFrameEvery = kDefaultKeyFrameEvery;
  int threads = 0;  // compressor threads, 0: the compressor's choice

  // H.264 and VP9.
  int crf = -1;  // -1: DefaultCrf
  std::string preset = "medium";  // libx264's names; VP9 takes the nearest speed
  uint32_t padColor = 0;  // 0x00RRGGBB, fills the column or row added to odd sizes
  std::string encoder;  // libavcodec's video encoder; empty: the format's own
  // H.264: the encoder's look-ahead on the thread that hands it frames, with no frames
  // buffered for a thread of its own: less memory, the same bytes.
  bool lookaheadInLine = false;

  // The video comes only as packets of encoders of its own (WritePacket): the sink keeps no
  // encoder once the file's header is written.
  bool packetsOnly = false;

  // Sound: 0 channels for none. Samples are 32-bit float, interleaved.
  int audioRate = 0;
  int audioChannels = 0;
};

// One coded video packet, its times in frames (1 / fps).
struct Packet {
  std::vector<uint8_t> data;
  int64_t pts = 0, dts = 0, duration = 1;
  bool key = false;
};

// A video encoder apart from any file: frames in, packets out. Encoders of one sink's settings
// code alike, so the packets of several, each given a run of positions of its own, make one
// stream when written in order (a segmented render): each run opens with a key frame, and
// their stream headers are the same.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // Sets up for frames in the format of sample (as VideoSink::Open); false with Error().
  virtual bool Open(const uint8_t* sample) = 0;
  // The frame's pixels at position, after the last given; skipped positions show the frame
  // before them. The packets that are ready are appended to out.
  virtual bool Encode(const void* pixels, int64_t position, std::vector<Packet>& out) = 0;
  // The packets still held (the encoder's delay); no frame may follow.
  virtual bool Finish(std::vector<Packet>& out) = 0;
  // What the stream's header holds of the coding (parameter sets, format): the same for every
  // encoder of one sink's settings, and the sink's own.
  virtual std::vector<uint8_t> StreamHeader() const = 0;
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};

class VideoSink {
 public:
  virtual ~VideoSink() = default;

  // Creates path (replacing a file of that name) for frames in the format of sample: a
  // packed bitmap of 32 or 24 bits (AVI: what its compressor takes). False on failure, with
  // Error() saying why; Close is still due.
  virtual bool Open(const std::string& path, const uint8_t* sample) = 0;
  // The pixels of one frame in the sample's format, at a position after the last written.
  // Positions skipped between two writes show the frame before them.
  virtual bool WriteFrame(const void* pixels, int64_t position) = 0;
  // Interleaved samples of the sound, following those written before.
  virtual bool WriteAudio(const float* samples, int64_t count) = 0;
  // Completes the file; false when that failed. Does nothing when not opened.
  virtual bool Close() = 0;

  // A new encoder with this sink's settings, for packets that WritePacket takes in place of
  // frames; none where the format cannot be coded in parts (GIF: one palette for the whole).
  virtual std::unique_ptr<VideoEncoder> NewEncoder() const { return nullptr; }
  // A packet of such an encoder, in stream order (no frame written through WriteFrame
  // before it). Its header must be StreamHeader().
  virtual bool WritePacket(const Packet& /*packet*/) {
    error_ = "this format cannot be written in parts";
    return false;
  }
  // The stream header of the file (after Open).
  virtual std::vector<uint8_t> StreamHeader() const { return {}; }

  // Why the last call failed, one line; and the system's error number behind it (ENOSPC for a
  // full disk), 0 when the failure was no system error.
  const std::string& Error() const { return error_; }
  int ErrorNumber() const { return errno_; }
  // The frame size written: the sample's, or the next even size for 4:2:0 video.
  int Width() const { return width_; }
  int Height() const { return height_; }

 protected:
  std::string error_;
  int errno_ = 0;
  int width_ = 0, height_ = 0;
};

// A new sink for the settings' container.
std::unique_ptr<VideoSink> MakeSink(const SinkSettings& s);

// The pixels of a packed bitmap (after its header and colour table).
const uint8_t* DibPixels(const uint8_t* dib);

}  // namespace media
