// The window's recording commands: Create video and Stop, the recorders they start, where a
// typed video name lands, and the recorder's message boxes handed to the GUI thread. The
// window forwards its buttons here; everything runs on the GUI thread except the hand-off's
// Message, which the recorder's worker calls.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/slideshow.h"
#include "platform/clock/clock.h"
#include "player/slideplayer.h"
#include "recorder/screencam.h"

namespace app {

// What the recording commands ask of the window.
class TRecordingHost {
 public:
  virtual ~TRecordingHost() = default;
  // A message box with the application's title and an OK button ("请先选择视频保存路径").
  virtual void Tell(const std::string& text) = 0;
  // An error raised by a step of a command, shown the way the application shows errors.
  virtual void ShowError(const std::string& text) = 0;
  // The same for a failure of a known kind about subject (the song, the folder or show file).
  virtual void ShowFailure(ErrorKind /*kind*/, const std::string& /*subject*/,
                           const std::string& text) {
    ShowError(text);
  }
  // The armed state: cxButton8's Tag 1 and the blinking "录制中" shown, or Tag 0 and hidden.
  virtual void SetArmed(bool on) = 0;
  // One tick of the slideshow timer, as the window runs it.
  virtual void Tick() = 0;
  // Puts on screen what the player has drawn, before filming starts.
  virtual void PaintPlayer() {}
  // Handles pending events while a command waits for a recorder to complete its file.
  virtual void ProcessEvents() = 0;
  // A recorder's message on the GUI thread; returns when the user has dismissed it.
  virtual void RecorderMessage(const std::string& text, const std::string& caption,
                               recorder::MsgIcon icon) = 0;
  // A recording's file could not be created or written (the system's error number, 0 when
  // none; text as the recorder says it); returns when the user has dismissed it. The
  // recording has ended, and is disarmed after this if it was the one armed.
  virtual void RecordingFailed(const std::string& /*fileName*/, int /*errnum*/,
                               const std::string& text) {
    RecorderMessage(text, "Error", recorder::MsgIcon::Warning);
  }
};

// Gives the memory a finished recording or export freed back to the system (the allocator
// keeps freed memory for reuse otherwise, and the window would stay as large as at its peak).
void ReturnFreedMemory();

// The name with leading and trailing spaces and control characters removed.
std::string TrimControls(const std::string& s);
// The file a video name stands for: a relative name is taken in the folder listed last
// (as typed when there is none); the name itself is not trimmed.
std::string ResolveVideoName(const std::string& name, const std::string& lastListed);

// The recorder's worker shows its messages through this: the worker waits while the GUI
// thread shows the box. Once closed, the worker waits for no one: the text goes to stderr.
class TRecorderMessages : public recorder::TRecorderUi {
 public:
  TRecorderMessages(qclock::Clock& clock, TRecordingHost& host) : clock_(clock), host_(host) {}
  void Message(const std::string& text, const std::string& caption,
               recorder::MsgIcon icon) override;
  void Failed(const recorder::TScreenCam& cam, const std::string& fileName, int errnum,
              const std::string& text) override;
  void Close();
  // On the GUI thread after a failure has been shown.
  std::function<void(const recorder::TScreenCam&)> OnFailed;

 private:
  // Runs show on the GUI thread and waits for it, unless closed.
  bool OnGuiThread(const std::function<void()>& show);

  qclock::Clock& clock_;
  TRecordingHost& host_;
  std::mutex m_;
  std::condition_variable cv_;
  bool closing_ = false;
};

class TRecordingControl {
 public:
  TRecordingControl(TSlideShow& show, TShowTimer& timer, player::TCustomSlidePlayer& player,
                    player::IPlayerWindow& window, qclock::Clock& clock, TRecordingHost& host,
                    recorder::TScreenCam::PointerFn pointer = nullptr);
  // Shuts down.
  ~TRecordingControl();
  TRecordingControl(const TRecordingControl&) = delete;
  TRecordingControl& operator=(const TRecordingControl&) = delete;

  // Create video: restarts the show from the first picture of folder and films the player
  // into fileName (as typed). A recording still running is stopped and its file completed
  // first. Ignored while a command waits for a file.
  // music: a song filmed under the video (--fit none), empty for none; one that cannot be read
  // is shown as an error and nothing starts.
  void Create(const std::string& fileName, const std::string& folder,
              const std::string& music = "");
  // Stop: while armed, disarms, stops the timer and asks the recorder to finish; returns at
  // once. Nothing otherwise.
  void Stop();

  // cxButton8's Tag: a recording is armed.
  bool Armed() const { return armed_; }
  // The recorder of the latest Create video; none before the first.
  recorder::TScreenCam* Current() const { return cams_.empty() ? nullptr : cams_.back().get(); }
  // A command waits for a recorder's file.
  bool Waiting() const { return waiting_; }
  // Closing was asked for: true when it has to wait for the command that waits for a file;
  // that command then returns at once with ClosePending() set.
  bool DeferClose();
  bool ClosePending() const { return closePending_; }
  // Stops every recording and waits for its file; recorder messages go to stderr from then on.
  void Shutdown();

  recorder::TRecorderUi& Ui() { return ui_; }

 private:
  void StartRecording(const std::string& fileName, std::shared_ptr<media::MusicTrack> music);
  // Stops cam and waits, handling events, until its file is complete.
  void StopAndWait(recorder::TScreenCam& cam);

  TSlideShow& show_;
  TShowTimer& timer_;
  player::TCustomSlidePlayer& player_;
  player::IPlayerWindow& window_;
  qclock::Clock& clock_;
  TRecordingHost& host_;
  recorder::TScreenCam::PointerFn pointer_;
  TRecorderMessages ui_;
  std::vector<std::unique_ptr<recorder::TScreenCam>> cams_;
  bool armed_ = false;
  bool waiting_ = false;
  bool closePending_ = false;
  bool shutDown_ = false;
};

}  // namespace app
