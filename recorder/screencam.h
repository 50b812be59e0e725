// The window recorder: a worker thread films a rectangle of a player window's surface ten
// times a second into an AVI file (Microsoft Video 1), writing each frame at the stream
// position of its capture time, until it is stopped.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/gdi/bitmap.h"
#include "platform/media/music.h"
#include "platform/media/sink.h"
#include "platform/vfw/vfw.h"
#include "player/window.h"
#include "recorder/frame.h"

namespace recorder {

enum class MsgIcon { Warning, Error, None };

class TScreenCam;

// Where the recorder's worker shows what the user must see. Message returns when the user
// has dismissed it (the worker waits meanwhile). Called on the worker thread.
class TRecorderUi {
 public:
  virtual ~TRecorderUi() = default;
  virtual void Message(const std::string& text, const std::string& caption, MsgIcon icon) = 0;
  // cam's file could not be created or written, and its recording has ended: errnum is the
  // system's error number (0 when none), text the message (kMsgCreate for an AVI file, and the
  // file with the reason on a second line). Shown as a Message unless overridden.
  virtual void Failed(const TScreenCam& /*cam*/, const std::string& /*fileName*/, int /*errnum*/,
                      const std::string& text) {
    Message(text, "Error", MsgIcon::Warning);
  }
};

// The messages, as the user sees them.
inline constexpr const char* kMsgVersion = "Failure: Video for Windows version too old!";
inline constexpr const char* kMsgCreate = "Error Creating AVI file";
inline constexpr const char* kMsgCapture = "Error capturing a frame!";
inline constexpr const char* kMsgBits = "检索位图位的错误";

// Carries the capture rectangle, in the recorded window's client coordinates.
struct TF_avi {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// The packed bitmap of bmp at bits per pixel (8, 16, 24 or 32; 8 uses a fixed 256-colour
// table), or none when the memory cannot be had or the depth is not one of those.
PFrame BitmapToDIB(const gdi::Bitmap& bmp, int bits);
// A frame of w x h at bits per pixel: the pixels of bmp when it has that size, otherwise
// the header and colour table with the pixels left for the caller to write.
PFrame BitmapToDIB(const gdi::Bitmap& bmp, int bits, int32_t w, int32_t h);

// The recorder's settings, as a new recorder has them.
struct TRecordSettings {
  int32_t FBitsPerPixel = 32;  // the depth of the window's surface
  vfw::FOURCC FCompressor = vfw::MakeFourCC('M', 'S', 'V', 'C');
  int32_t FPlaybackRate = 10;  // frames a second: the one place the rate is held
  int32_t FKeyFrameEvery = int32_t(media::kDefaultKeyFrameEvery);
  int32_t FQuality = int32_t(media::kDefaultQuality);
  bool FRecordCursor = true;
  int CompressorThreads = 0;  // 0: the compressor's choice
  // The file's format and its codecs' settings (AVI by default). Its frame rate and Microsoft
  // Video 1 settings are taken from the fields above; at a rate that does not divide 1000 the
  // frames are taken on the rate's grid of milliseconds (33, 33, 34, ... at 30 a second).
  media::SinkSettings Output;
  // Encode and write on a thread of their own, behind the capture (same file, in order).
  bool WriteBehind = false;
  // The music under the video, or none: written in the same pass as the frames, up to the end
  // of each frame written, and ended with the last one.
  std::shared_ptr<media::MusicTrack> Music;
  // A part of a longer recording: the clock's time of position 0 (none: when the capture
  // loop starts), the first position filmed (its capture at that time plus the position's
  // time) and the position the part ends before (-1: none, until stopped).
  std::optional<uint32_t> Origin;
  int64_t FirstPosition = 0;
  int64_t EndPosition = -1;
  // Makes the sink in place of media::MakeSink (a part's: packets to a writer elsewhere).
  std::function<std::unique_ptr<media::VideoSink>(const media::SinkSettings&)> SinkFactory;

  // The time between two frames, from the rate: 100 ms at 10 a second, 33 at 30 (whose frames
  // then lie on the rate's grid of milliseconds).
  int32_t FrameInterval() const { return FPlaybackRate > 0 ? 1000 / FPlaybackRate : 100; }

  // What the sink opens with: Output, with the rate, the compressor's settings above and the
  // music's layout.
  media::SinkSettings ForSink() const {
    media::SinkSettings s = Output;
    s.fps = FPlaybackRate;
    s.quality = uint32_t(FQuality);
    s.keyFrameEvery = uint32_t(FKeyFrameEvery);
    s.threads = CompressorThreads;
    if (Music) {
      s.audioRate = Music->Layout().rate;
      s.audioChannels = Music->Layout().channels;
    }
    return s;
  }
};

// The recorder's pointer image: an arrow with its tip at the top-left corner.
void DrawArrow(gdi::Bitmap& dst, int32_t x, int32_t y);

class TScreenCam {
 public:
  // A new idle recorder for window wnd; the pointer position, when given, is in the window's
  // client coordinates (none: no pointer over it).
  using PointerFn = std::function<std::optional<gdi::Point>()>;
  TScreenCam(player::IPlayerWindow& wnd, qclock::Clock& clock, TRecorderUi& ui,
             PointerFn pointer = nullptr);
  // Stops a recording that still runs and waits for its file to be complete.
  ~TScreenCam();
  TScreenCam(const TScreenCam&) = delete;
  TScreenCam& operator=(const TScreenCam&) = delete;

  // Starts recording on a new worker; ignored while recording. Returns at once.
  void Start(const TF_avi& holder, const std::string& fileName, player::IPlayerWindow& wnd);
  // Asks the worker to finish; returns at once.
  void Stop() { FRecording = false; }
  // Stops and waits until the worker has closed the file (shutdown). Under a virtual clock
  // the waiting thread keeps driving the clock.
  void StopAndWait();

  bool Recording() const { return FRecording; }
  bool Running() const { return FThread != nullptr; }
  // The worker has closed the file (it may still await ThreadDone).
  bool Finished() const { return finished_; }
  // 1 after a completed recording, 0 after a failed one, -1 before any.
  int Result() const { return result_; }
  // The system's error number behind a failure to write the file (ENOSPC…), 0 when none.
  int ErrorNumber() const { return errorNumber_; }
  // Frames written and the last position written, for the command line's report.
  int FramesWritten() const { return framesWritten_; }

  // The whole recording (run by the worker): 1 when the file was completed, 0 on failure.
  int RecordAVI(const TF_avi& holder, const std::string& fileName, player::IPlayerWindow& wnd);
  // One frame of the rectangle (x, y, w, h) of the window's surface, or none.
  // reuse, when given, is a frame of an earlier capture of the same size whose memory the
  // new one takes.
  PFrame CaptureFrame(int32_t x, int32_t y, int32_t w, int32_t h, player::IPlayerWindow& wnd,
                      PFrame reuse = nullptr);
  // The worker's end, on the GUI thread.
  void ThreadDone();

  // After ThreadDone (GUI thread).
  std::function<void(TScreenCam&)> OnDone;
  // Each captured frame's pixels (w x h, 32 bits, bottom row first) before they are written,
  // on the worker: a filter of the whole frame (the show's fades).
  std::function<void(uint32_t* px, int32_t w, int32_t h)> OnCaptured;

  // Read by the worker when a recording starts; set them before Start.
  TRecordSettings Settings;

 private:
  qclock::Clock& clock_;
  TRecorderUi& ui_;
  PointerFn pointer_;
  std::atomic<bool> FRecording{false};
  uint32_t FStartTime = 0;
  std::unique_ptr<std::thread> FThread;
  std::atomic<bool> finished_{false};
  std::shared_ptr<TScreenCam*> alive_;  // posted work checks the recorder still exists
  int result_ = -1;
  int errorNumber_ = 0;
  int framesWritten_ = 0;
};

// Stream position of a capture t ms after the start: t / interval rounded half to even.
int32_t CaptureIndex(uint32_t t, int32_t interval);
// The same at rate frames a second: t * rate / 1000 rounded half to even.
int32_t CaptureIndexAtRate(uint32_t t, int32_t rate);

}  // namespace recorder
