#include "app/recording.h"

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <filesystem>
#include <thread>

namespace app {

// (Under a sanitizer its own allocator holds the memory; glibc's arenas were never set up, and
// two threads trimming them first at once read an arena list not yet linked.)
void ReturnFreedMemory() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  malloc_trim(0);
#endif
}

std::string TrimControls(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

std::string ResolveVideoName(const std::string& name, const std::string& lastListed) {
  if (lastListed.empty() || !std::filesystem::path(name).is_relative()) return name;
  return (std::filesystem::path(lastListed) / name).string();
}

// --- the recorder's message boxes --------------------------------------------------------

bool TRecorderMessages::OnGuiThread(const std::function<void()>& show) {
  auto done = std::make_shared<bool>(false);
  {
    std::lock_guard lk(m_);
    if (closing_) return false;
  }
  clock_.Post([this, done, show] {
    bool open;
    {
      std::lock_guard lk(m_);
      open = !closing_;
    }
    if (open) show();
    {
      std::lock_guard lk(m_);
      *done = true;
    }
    cv_.notify_all();
  });
  std::unique_lock lk(m_);
  cv_.wait(lk, [&] { return *done || closing_; });
  return true;
}

void TRecorderMessages::Message(const std::string& text, const std::string& caption,
                                recorder::MsgIcon icon) {
  if (!OnGuiThread([this, text, caption, icon] { host_.RecorderMessage(text, caption, icon); }))
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void TRecorderMessages::Failed(const recorder::TScreenCam& cam, const std::string& fileName,
                               int errnum, const std::string& text) {
  if (!OnGuiThread([this, &cam, fileName, errnum, text] {
        host_.RecordingFailed(fileName, errnum, text);
        if (OnFailed) OnFailed(cam);
      }))
    std::fprintf(stderr, "Error: %s\n", text.c_str());
}

void TRecorderMessages::Close() {
  {
    std::lock_guard lk(m_);
    closing_ = true;
  }
  cv_.notify_all();
}

// --- the commands --------------------------------------------------------------------------

TRecordingControl::TRecordingControl(TSlideShow& show, TShowTimer& timer,
                                     player::TCustomSlidePlayer& player,
                                     player::IPlayerWindow& window, qclock::Clock& clock,
                                     TRecordingHost& host, recorder::TScreenCam::PointerFn pointer)
    : show_(show),
      timer_(timer),
      player_(player),
      window_(window),
      clock_(clock),
      host_(host),
      pointer_(std::move(pointer)),
      ui_(clock, host) {
  // A recording whose file fails is over: the armed state ends with it.
  ui_.OnFailed = [this](const recorder::TScreenCam& cam) {
    if (armed_ && Current() == &cam) Stop();
  };
}

TRecordingControl::~TRecordingControl() {
  Shutdown();
  cams_.clear();
}

void TRecordingControl::Create(const std::string& fileName, const std::string& folder,
                               const std::string& music) {
  if (waiting_ || shutDown_) return;
  if (TrimControls(fileName).empty()) {
    host_.Tell("请先选择视频保存路径");
    return;
  }
  // The song is decoded before anything starts, so a bad one stops nothing that runs.
  std::shared_ptr<media::MusicTrack> track;
  if (!music.empty()) {
    const std::string name = ResolveVideoName(fileName, show_.LastListed());
    const std::optional<media::Container> c = media::ContainerOf(name);
    if (c && !media::TakesSound(*c)) {
      host_.ShowError("GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi 文件。");
      return;
    }
    track = std::make_shared<media::MusicTrack>();
    try {
      track->Load({music}, c == media::Container::WebM);
    } catch (const std::exception& e) {
      host_.ShowFailure(ErrorKind::Music, music, e.what());
      return;
    }
  }
  // A recording that still runs is stopped and its file completed before the next begins.
  if (recorder::TScreenCam* cam = Current(); cam && cam->Running()) {
    Stop();
    StopAndWait(*cam);
    if (closePending_) return;
  }
  armed_ = true;
  host_.SetArmed(true);
  show_.SetFileIndex(0);
  timer_.SetEnabled(false);  // a fresh count
  timer_.SetEnabled(true);
  player_.Stop();
  player_.Clear();  // the first transition starts from the background, as in a fresh show
  try {
    show_.LoadFolder(folder);
  } catch (const RenderError& e) {
    host_.ShowFailure(e.Kind(), folder, e.what());
    Stop();
    return;
  } catch (const std::exception& e) {
    host_.ShowError(e.what());
    Stop();
    return;
  }
  // The first tick now rather than after a second's wait, and painted before the recorder
  // starts, so that the video begins with the first frame of the first transition.
  host_.Tick();
  host_.PaintPlayer();
  if (!armed_) return;  // the show ended already
  std::erase_if(cams_,
                [](const std::unique_ptr<recorder::TScreenCam>& c) { return !c->Running(); });
  cams_.push_back(std::make_unique<recorder::TScreenCam>(window_, clock_, ui_, pointer_));
  cams_.back()->OnDone = [](recorder::TScreenCam&) { ReturnFreedMemory(); };
  StartRecording(fileName, std::move(track));
}

void TRecordingControl::StartRecording(const std::string& fileName,
                                       std::shared_ptr<media::MusicTrack> music) {
  // The capture rectangle: the whole player, in its client coordinates.
  const recorder::TF_avi F_avi{0, 0, window_.ClientWidth(), window_.ClientHeight()};
  const std::string name = ResolveVideoName(fileName, show_.LastListed());
  // The file's extension chooses its format (AVI for any other), at that format's own rate.
  recorder::TScreenCam& cam = *Current();
  if (const std::optional<media::Container> c = media::ContainerOf(name)) {
    cam.Settings.Output.container = *c;
    cam.Settings.Output.muxer = media::MuxerOf(name);
    cam.Settings.FPlaybackRate = media::DefaultFps(*c);
  }
  cam.Settings.Music = std::move(music);
  // Filmed as the show plays, an H.264 or VP9 frame must be encoded within the frame's time:
  // at the medium preset a frame full of change takes several, and the video stutters where
  // the transitions begin. A fast preset, encoded on a thread of its own behind the capture,
  // keeps up. (AVI keeps its own encoder, in line, as it always was.)
  if (cam.Settings.Output.container != media::Container::Avi) {
    cam.Settings.Output.preset = "veryfast";
    cam.Settings.WriteBehind = true;
  }
  cam.Start(F_avi, name, window_);
}

void TRecordingControl::Stop() {
  if (!armed_) return;
  host_.SetArmed(false);
  timer_.SetEnabled(false);
  if (recorder::TScreenCam* cam = Current()) cam->Stop();
  armed_ = false;
}

bool TRecordingControl::DeferClose() {
  if (!waiting_) return false;
  closePending_ = true;
  return true;
}

void TRecordingControl::StopAndWait(recorder::TScreenCam& cam) {
  const bool outer = !waiting_;
  waiting_ = true;
  cam.Stop();
  while (!cam.Finished()) {
    host_.ProcessEvents();
    if (!cam.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  cam.StopAndWait();  // joins the worker, which has closed the file
  if (outer) waiting_ = false;
}

void TRecordingControl::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  ui_.Close();
  timer_.SetEnabled(false);
  for (auto& cam : cams_)
    if (cam->Running()) StopAndWait(*cam);
}

}  // namespace app
