// The AVI file of a recording: the values the recorder hands to the AVI file library, the
// order of its calls, and the messages shown when something fails.
//
// Frames are packed device-independent bitmaps: the 40-byte header, the colour table
// (2^bits entries at 8 bits and fewer), then the rows of pixels, bottom row first.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vfw/msvc_encoder.h"
#include "platform/vfw/vfw.h"

namespace vfw {

enum class MessageIcon { Error, Warning };
struct Message {
  const char* text;
  const char* caption;
  MessageIcon icon;
};
inline constexpr Message kVersionTooOld{"Failure: Video for Windows version too old!", "Error",
                                        MessageIcon::Error};
inline constexpr Message kCreateFailed{"Error Creating AVI file", "Error", MessageIcon::Warning};

struct RecordingSettings {
  uint32_t playbackRate = 10;  // frames per second
  FOURCC compressor = kMsvcFourCC;
  uint32_t keyFrameEvery = 5;
  uint32_t quality = uint32_t(msvc::kDefaultQuality);
  int threads = 0;  // encoder threads, 0: chosen by the encoder
  // A stream of 16-bit PCM sound beside the video: 0 channels for none.
  uint32_t audioRate = 0;
  uint16_t audioChannels = 0;
};

class AviRecording {
 public:
  explicit AviRecording(const RecordingSettings& s = {}) : settings_(s) {}
  ~AviRecording() { Close(); }
  AviRecording(const AviRecording&) = delete;
  AviRecording& operator=(const AviRecording&) = delete;

  // True when the library's version (major.minor in the high 16 bits) is 1.10 or later.
  static bool VersionCheck(uint32_t version = VideoForWindowsVersion());

  // Initialises the library, creates fileName (replacing a file of that name), its video
  // stream and the compressed stream, and sets the format from sample's header and colour
  // table. The first failing call ends it with its result; Close is still due.
  HRESULT Open(const std::string& fileName, const uint8_t* sample);
  // Why the compressor refused the sample's format when Open failed so, in its words; empty
  // otherwise.
  const std::string& FormatError() const { return formatError_; }
  // Writes the frame's pixels (its header's image size) at position.
  HRESULT Write(const uint8_t* frame, int32_t position);
  // Writes pixels in the format of the sample, held apart from a header.
  HRESULT WritePixels(const void* pixels, int32_t size, int32_t position);
  // Writes a packet the compressor made elsewhere (an encoder of the same settings), at
  // position, bypassing the compressed stream.
  HRESULT WritePacket(const void* packet, int32_t size, bool key, int32_t position);
  // Writes interleaved 16-bit samples after those written before (settings with sound).
  HRESULT WriteAudio(const int16_t* samples, int32_t count);
  // Releases the file, the raw stream and the compressed stream, in that order, and shuts
  // the library down; the file is complete afterwards. Does nothing when not opened.
  void Close();

  // The records handed to the library (valid once Open has filled them).
  const AVISTREAMINFO& StreamInfo() const { return info_; }
  const AVICOMPRESSOPTIONS& Options() const { return options_; }

 private:
  RecordingSettings settings_;
  bool entered_ = false;
  std::string formatError_;
  PAVIFILE file_ = nullptr;
  PAVISTREAM raw_ = nullptr;
  PAVISTREAM compressed_ = nullptr;
  PAVISTREAM audio_ = nullptr;
  int64_t audioPos_ = 0;
  AVISTREAMINFO info_{};
  AVICOMPRESSOPTIONS options_{};
  AVICOMPRESSOPTIONS* optionsList_[1] = {&options_};
};

// One frame to record: a packed bitmap and the stream position it is written at.
struct TimedFrame {
  const uint8_t* dib;
  int32_t position;
};

// A whole recording without a window: version check, opening from the first frame as the
// sample, the writes, closing, and the message on failure (given to show). Returns 1 when
// the file is complete, 0 when something failed.
int RecordFrames(const std::string& fileName, const std::vector<TimedFrame>& frames,
                 const std::function<void(const Message&)>& show,
                 const RecordingSettings& settings = {},
                 uint32_t version = VideoForWindowsVersion());

// A packed bitmap of width x height at bits per pixel (rows zero-filled), with a colour
// table of 2^bits entries at 8 bits and fewer.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, int bits);

}  // namespace vfw
