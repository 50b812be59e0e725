// Frames of a transition without a screen, built by the player core in a HeadlessWindow the
// size of the pictures: first Base is shown, then the transition to Image starts from it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/picture/picture.h"

namespace player {

struct OfflineTransition {
  std::shared_ptr<const TGraphic> base, image;  // of the same size
  int style = 0;  // 0..172
  gdi::Color color = gdi::clBlack;  // the player's Color
  uint32_t handle = 0x5146A11Du;  // Image's handle value (the seed of some effects)
};

// Display after the frame at progress 0..100 was built (manual mode).
gdi::Bitmap RenderFrame(const OfflineTransition& t, int progress);

// Every frame of the threaded transition with Step = step (1..100), under a virtual clock:
// progress 0 (the base frame), step, 2 step, ..., 100. sink gets each frame in order.
void RenderTransition(const OfflineTransition& t, int step,
                      const std::function<void(int progress, const gdi::Bitmap& frame)>& sink);

}  // namespace player
