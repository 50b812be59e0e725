// The show's fades from and to black: a filter of the frames as they are filmed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace app {

class FrameFade {
 public:
  // Fades of inMs from the video's start and of outMs to its end, at fps frames a second. The
  // start is 0 on the clock unless SetStart says otherwise; the end is not known until SetEnd.
  FrameFade(uint32_t inMs, uint32_t outMs, int fps)
      : in_(inMs), out_(outMs), frameMs_(uint32_t(1000 / fps)) {}

  void SetStart(uint32_t ms) { start_ = ms; }

  bool Active() const { return in_ || out_; }
  // Where the show ends on the clock: its last frame is filmed up to one frame before, and is
  // black by then. May be called from another thread than Apply.
  void SetEnd(uint32_t ms) { end_ = ms; }
  bool EndKnown() const { return end_ != kUnknown; }
  // Darkens the n pixels (0x00RRGGBB) of the frame filmed at now on the clock.
  void Apply(uint32_t* px, size_t n, uint32_t now) const;
  // The share of the picture's light at now: 0 (black) to 1 (untouched).
  double Level(uint32_t now) const;

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  uint32_t in_, out_, frameMs_, start_ = 0;
  std::atomic<uint32_t> end_{kUnknown};
};

}  // namespace app
