#include "recorder/screencam.h"

#include <exception>

#include "platform/media/sink.h"
#include "platform/vfw/avirecording.h"
#include "recorder/writebehind.h"

#include <cstring>
#include <new>

namespace recorder {
namespace {

// The arrow: '#' outline, '.' fill, ' ' transparent; the tip is the top-left pixel.
constexpr const char* kArrow[] = {
    "#",         "##",         "#.#",        "#..#",        "#...#",        "#....#",   "#.....#",
    "#......#",  "#.......#",  "#........#", "#.........#", "#......#####", "#...#..#", "#..# #..#",
    "#.#  #..#", "##    #..#", "#     #..#", "       #..#", "        ##",
};

// The fixed colour table of 8-bit frames: a 6 x 6 x 6 cube, then 40 greys.
struct Palette8 {
  uint32_t entry[256];
  Palette8() {
    int i = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          entry[i++] = gdi::RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51));
    for (int k = 0; k < 40; ++k) {
      const uint8_t v = uint8_t(8 + k * 6);
      entry[i++] = gdi::RGB(v, v, v);
    }
  }
  static uint8_t Index(uint32_t px) {
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    return uint8_t(((r + 25) / 51) * 36 + ((g + 25) / 51) * 6 + (b + 25) / 51);
  }
};
const Palette8 kPalette;

}  // namespace

int32_t CaptureIndex(uint32_t t, int32_t interval) {
  const uint32_t iv = uint32_t(interval);
  const uint32_t q = t / iv, r = t % iv;
  if (2 * uint64_t(r) > iv) return int32_t(q + 1);
  if (2 * uint64_t(r) == iv) return int32_t(q + (q & 1));
  return int32_t(q);
}

int32_t CaptureIndexAtRate(uint32_t t, int32_t rate) {
  const uint64_t n = uint64_t(t) * uint64_t(rate);
  const uint64_t q = n / 1000, r = n % 1000;
  if (2 * r > 1000) return int32_t(q + 1);
  if (2 * r == 1000) return int32_t(q + (q & 1));
  return int32_t(q);
}

template <class SetPixel>
void DrawArrowWith(int32_t w, int32_t h, int32_t x, int32_t y, SetPixel set) {
  for (int32_t row = 0; row < int32_t(std::size(kArrow)); ++row) {
    const int32_t yy = y + row;
    if (yy < 0 || yy >= h) continue;
    for (int32_t col = 0; kArrow[row][col]; ++col) {
      const int32_t xx = x + col;
      const char c = kArrow[row][col];
      if (xx < 0 || xx >= w || c == ' ') continue;
      set(xx, yy, c == '#' ? 0x000000u : 0xFFFFFFu);
    }
  }
}

void DrawArrow(gdi::Bitmap& dst, int32_t x, int32_t y) {
  DrawArrowWith(dst.Width(), dst.Height(), x, y,
                [&](int32_t px, int32_t py, uint32_t v) { dst.SetPixel(px, py, v); });
}

PFrame BitmapToDIB(const gdi::Bitmap& bmp, int bits) {
  return BitmapToDIB(bmp, bits, bmp.Width(), bmp.Height());
}

PFrame BitmapToDIB(const gdi::Bitmap& bmp, int bits, int32_t w, int32_t h) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  const bool fill = bmp.Width() == w && bmp.Height() == h;
  const int64_t stride = ((int64_t(w) * bits + 31) / 32) * 4;
  const size_t colors = bits <= 8 ? size_t(1) << bits : 0;
  const size_t total = 40 + 4 * colors + size_t(stride) * size_t(h);
  PFrame f(new (std::nothrow) TFrame);
  if (!f) return nullptr;
  f->data.reset(new (std::nothrow) uint8_t[total]);  // every byte is written below
  if (!f->data) return nullptr;
  f->size = total;
  vfw::BITMAPINFOHEADER hdr{};
  hdr.Size = 40;
  hdr.Width = w;
  hdr.Height = h;
  hdr.Planes = 1;
  hdr.BitCount = uint16_t(bits);
  hdr.Compression = vfw::BI_RGB;
  hdr.SizeImage = uint32_t(stride * h);
  hdr.ClrUsed = uint32_t(colors);
  std::memcpy(f->data.get(), &hdr, sizeof hdr);
  if (colors) std::memcpy(f->data.get() + 40, kPalette.entry, 4 * colors);
  uint8_t* px = f->data.get() + 40 + 4 * colors;
  // Both are stored bottom row first: row k of memory is picture row h - 1 - k.
  for (int32_t k = 0; k < h && fill; ++k) {
    const uint32_t* s = bmp.Bits() + size_t(k) * size_t(w);
    uint8_t* d = px + size_t(k) * size_t(stride);
    const size_t used = (size_t(w) * size_t(bits) + 7) / 8;
    std::memset(d + used, 0, size_t(stride) - used);  // row padding
    switch (bits) {
      case 32: std::memcpy(d, s, size_t(w) * 4); break;
      case 24:
        for (int32_t x = 0; x < w; ++x) {
          d[3 * x] = uint8_t(s[x]);
          d[3 * x + 1] = uint8_t(s[x] >> 8);
          d[3 * x + 2] = uint8_t(s[x] >> 16);
        }
        break;
      case 16:
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t p = s[x];
          const uint16_t v =
              uint16_t(((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
          std::memcpy(d + 2 * x, &v, 2);
        }
        break;
      case 8:
        for (int32_t x = 0; x < w; ++x) d[x] = Palette8::Index(s[x]);
        break;
    }
  }
  return f;
}

// The window each recording films is the one Start names.
TScreenCam::TScreenCam(player::IPlayerWindow& /*wnd*/, qclock::Clock& clock, TRecorderUi& ui,
                       PointerFn pointer)
    : clock_(clock), ui_(ui), pointer_(std::move(pointer)) {
  alive_ = std::make_shared<TScreenCam*>(this);
}

TScreenCam::~TScreenCam() {
  try {
    StopAndWait();
  } catch (...) {
    // What failed while the recording wound down (the slideshow's work run meanwhile) was
    // already reported or ends the process; a destructor must finish the thread regardless.
  }
  alive_.reset();
}

void TScreenCam::Start(const TF_avi& holder, const std::string& fileName,
                       player::IPlayerWindow& wnd) {
  if (FRecording || FThread) return;
  finished_ = false;
  const qclock::ParticipantId id = clock_.Enlist();
  FRecording = true;
  std::weak_ptr<TScreenCam*> alive = alive_;
  FThread = std::make_unique<std::thread>([this, holder, fileName, &wnd, id, alive] {
    {
      qclock::WorkerScope scope(clock_, id);
      result_ = RecordAVI(holder, fileName, wnd);
      clock_.Post([alive] {
        if (auto self = alive.lock()) (*self)->ThreadDone();
      });
    }
    finished_ = true;
  });
}

void TScreenCam::StopAndWait() {
  Stop();
  if (!FThread) return;
  // Work that fails while we wait (a transition that runs out of memory) must not leave the
  // recording thread running: wait it out, then pass the first failure on.
  std::exception_ptr failure;
  while (!finished_) {
    try {
      clock_.ProcessMessages();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (FThread && FThread->joinable()) FThread->join();
  if (FThread) ThreadDone();
  if (failure) std::rethrow_exception(failure);
}

void TScreenCam::ThreadDone() {
  FRecording = false;
  if (!FThread) return;
  if (FThread->joinable()) FThread->join();
  FThread.reset();
  if (OnDone) OnDone(*this);
}

PFrame TScreenCam::CaptureFrame(int32_t x, int32_t y, int32_t w, int32_t h,
                                player::IPlayerWindow& wnd, PFrame reuse) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::optional<gdi::Point> pointer;
  if (Settings.FRecordCursor && pointer_) pointer = pointer_();
  wnd.UpdateSurface();
  PFrame f;
  if (Settings.FBitsPerPixel == 32) {
    // Straight from the surface into the frame's rows: both are stored bottom row first.
    gdi::Bitmap none;
    if (reuse && reuse->size == 40 + size_t(w) * size_t(h) * 4 && reuse->Header().Width == w &&
        reuse->Header().Height == h && reuse->Header().BitCount == 32)
      f = std::move(reuse);  // the same header; every pixel is written below
    else f = BitmapToDIB(none, 32, w, h);
    if (f) {
      uint32_t* px = reinterpret_cast<uint32_t*>(f->data.get() + f->FormatSize());
      gdi::Bitmap& surface = wnd.Surface();
      std::lock_guard<std::mutex> lock(surface.CanvasLock());
      const gdi::Rect src = gdi::Intersect(gdi::Bounds(x, y, w, h), surface.BoundsRect());
      for (int32_t yy = 0; yy < h; ++yy) {
        uint32_t* d = px + size_t(h - 1 - yy) * size_t(w);
        const int32_t sy = y + yy;
        if (sy < src.Top || sy >= src.Bottom) {
          std::memset(d, 0, size_t(w) * 4);
          continue;
        }
        const int32_t a = src.Left - x, b = src.Right - x;  // the columns the surface covers
        std::memset(d, 0, size_t(a) * 4);
        std::memcpy(d + a, surface.Scanline(sy) + src.Left, size_t(b - a) * 4);
        std::memset(d + b, 0, size_t(w - b) * 4);
      }
      if (pointer)
        DrawArrowWith(w, h, pointer->x - x, pointer->y - y,
                      [&](int32_t px2, int32_t py, uint32_t v) {
                        px[size_t(h - 1 - py) * size_t(w) + size_t(px2)] = v;
                      });
      if (OnCaptured) OnCaptured(px, w, h);
    }
  } else {
    gdi::Bitmap copy(w, h);
    {
      gdi::Bitmap& surface = wnd.Surface();
      std::lock_guard<std::mutex> lock(surface.CanvasLock());
      gdi::BitBlt(copy, 0, 0, w, h, surface, x, y);
    }
    if (pointer) DrawArrow(copy, pointer->x - x, pointer->y - y);
    if (OnCaptured) OnCaptured(copy.Bits(), w, h);
    f = BitmapToDIB(copy, Settings.FBitsPerPixel);
  }
  if (!f) ui_.Message(kMsgCapture, "Error", MsgIcon::Warning);
  return f;
}

int TScreenCam::RecordAVI(const TF_avi& holder, const std::string& fileName,
                          player::IPlayerWindow& wnd) {
  const int32_t X = holder.Left, Y = holder.Top, W = holder.Width, H = holder.Height;
  framesWritten_ = 0;
  errorNumber_ = 0;
  if (!vfw::AviRecording::VersionCheck()) {
    ui_.Message(kMsgVersion, "Error", MsgIcon::Error);
    return 0;
  }
  PFrame sample = CaptureFrame(X, Y, W, H, wnd);
  if (!sample) return 0;  // no frame to set the stream up from; nothing was created

  const media::SinkSettings settings = Settings.ForSink();
  media::MusicTrack* music = Settings.Music.get();
  // Where frame position p ends in the sound's samples.
  auto soundEnd = [&](int64_t p) {
    return (p + 1) * int64_t(settings.audioRate) / std::max(Settings.FPlaybackRate, 1);
  };
  // The interval gives the frames' times when it matches the rate (100 ms at 10 a second);
  // otherwise they lie on the rate's grid.
  const int32_t frameInterval = Settings.FrameInterval();
  const bool onInterval =
      Settings.FPlaybackRate <= 0 || int64_t(Settings.FPlaybackRate) * frameInterval == 1000;
  auto passInterval = [&](int64_t n) -> int32_t {
    if (onInterval) return frameInterval;
    return int32_t(1000 * (n + 1) / Settings.FPlaybackRate - 1000 * n / Settings.FPlaybackRate);
  };
  bool failed = false;
  std::string why;
  {
    std::unique_ptr<media::VideoSink> sink =
        Settings.SinkFactory ? Settings.SinkFactory(settings) : media::MakeSink(settings);
    WriteBehindSink* behind = nullptr;
    if (Settings.WriteBehind) {
      auto wb = std::make_unique<WriteBehindSink>(std::move(sink), settings.audioChannels);
      behind = wb.get();
      sink = std::move(wb);
    }
    failed = !sink->Open(fileName, sample->data.get());
    FreeFrame(sample);
    int32_t lastIndex = 0;
    if (!failed) {
      // A frame every interval, written at the position of its capture time.
      const int32_t slice = frameInterval / 10 > 0 ? frameInterval / 10 : 1;
      int64_t pass = Settings.FirstPosition;
      PFrame unused;
      uint64_t writtenVersion = 0;  // the surface's version when the last frame was written
      FStartTime = Settings.Origin ? *Settings.Origin : clock_.Now();
      if (Settings.Origin) {
        // The first pass at its position's time.
        const int64_t n = Settings.FirstPosition;
        const int64_t at =
            onInterval ? n * frameInterval : 1000 * n / std::max(Settings.FPlaybackRate, 1);
        const uint32_t wait = uint32_t(FStartTime + uint32_t(at) - clock_.Now());
        if (int32_t(wait) > 0) clock_.Sleep(wait);
      }
      while (FRecording) {
        const uint32_t t = clock_.Now() - FStartTime;
        const int32_t index = onInterval ? CaptureIndex(t, frameInterval)
                                         : CaptureIndexAtRate(t, Settings.FPlaybackRate);
        if (Settings.EndPosition >= 0 && index >= Settings.EndPosition) break;
        // Index 0 is written once; later a frame is written only when its index moved on.
        const bool due = framesWritten_ == 0 ? index >= 0 : index > lastIndex;
        // A surface that has not changed since the frame written last is that frame again.
        bool repeat = false;
        // (A filter of the frames, the show's fades, changes them even when the surface stays.)
        if (behind && framesWritten_ > 0 && !(Settings.FRecordCursor && pointer_) &&
            Settings.FBitsPerPixel == 32 && !OnCaptured) {
          wnd.UpdateSurface();
          const uint64_t v = wnd.SurfaceVersion();
          repeat = v != 0 && v == writtenVersion;
        }
        PFrame frame;
        if (repeat) {
          const gdi::Bitmap
              counted;  // the bitmap a capture makes, so later handles stay as they were
        } else {
          frame = CaptureFrame(X, Y, W, H, wnd,
                               unused   ? std::move(unused)
                               : behind ? behind->Spare()
                                        : nullptr);
        }
        if ((frame || repeat) && due) {
          const uint64_t version = wnd.SurfaceVersion();
          const bool ok = repeat   ? behind->WriteRepeat(index)
                          : behind ? behind->WriteFrame(std::move(frame), index)
                                   : sink->WriteFrame(frame->Pixels(), index);
          writtenVersion = version;
          if (!ok) {
            failed = true;
            break;
          }
          lastIndex = index;
          ++framesWritten_;
          if (music && !music->WriteUpTo(*sink, soundEnd(index), false)) {
            failed = true;
            break;
          }
        }
        if (behind) unused = std::move(frame);  // not written: the next capture takes its memory
        else FreeFrame(frame);
        const int32_t interval = passInterval(pass++);
        const uint32_t spent = clock_.Now() - FStartTime - t;
        if (interval >= 0 && spent < uint32_t(interval)) {
          const int32_t rest = interval - int32_t(spent);
          const int32_t n = rest / slice, r = rest - n * slice;
          clock_.SleepSlices(uint32_t(slice), n, [this] { return !FRecording; });
          if (FRecording && r > 0) clock_.Sleep(uint32_t(r));
        }
      }
    }
    // The sound ends with the last frame.
    if (!failed && music && framesWritten_ > 0 &&
        !music->WriteUpTo(*sink, soundEnd(lastIndex), true))
      failed = true;
    if (!sink->Close()) failed = true;  // the file is complete from here on
    if (failed) {
      why = music && !music->Error().empty() ? music->Error() : sink->Error();
      errorNumber_ = sink->ErrorNumber();
    }
  }
  if (failed) {
    ui_.Failed(*this, fileName, errorNumber_, why.empty() ? std::string(kMsgCreate) : why);
    return 0;
  }
  return 1;
}

}  // namespace recorder
