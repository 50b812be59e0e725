// What the player core needs of the window that shows it.
//
// The surface is a client-sized 32-bit bitmap that stands for the window's device context:
// the core paints into it, always holding Surface().CanvasLock(), and the window shows it.
// Whoever resizes the surface holds the same lock. Anyone else who reads it (the recorder)
// takes that lock for the copy and waits for nothing else while holding it.
#pragma once
#include <cstdint>

#include "platform/gdi/bitmap.h"

namespace player {

class TCustomSlidePlayer;

// The player's private messages.
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t SPM_COMPLETE = WM_USER + 1;  // 1025: the progress reached its end
constexpr uint32_t SPM_PROGRESS = WM_USER + 2;  // 1026: wParam = the progress

struct Message {
  uint32_t msg = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Alignment of the control in its parent (CanAutoSize honours it).
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class IPlayerWindow {
 public:
  virtual ~IPlayerWindow() = default;

  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  // The control's outer size (client area plus borders).
  virtual int32_t Width() const { return ClientWidth(); }
  virtual int32_t Height() const { return ClientHeight(); }

  virtual bool HandleAllocated() const = 0;
  virtual void HandleNeeded() {}  // creates the window if it does not exist yet

  // Ask for a repaint of an area (client coordinates); the window later calls the core's
  // Paint for it on the GUI thread. Validate drops a pending repaint of the area: the
  // surface already holds it, and the window only has to show it. Validate may be called
  // from the timer's thread.
  virtual void Invalidate(const gdi::Rect& r) = 0;
  virtual void InvalidateAll() = 0;
  virtual void Validate(const gdi::Rect& r) = 0;

  // Queues a message for the GUI thread, safe from any thread; the window hands each one,
  // in order, to the attached player's HandleMessage. Messages left when the player is gone
  // are dropped.
  virtual void Post(const Message& m) = 0;
  // Handles the pending messages on the calling (GUI) thread; lets a little time pass when
  // there were none.
  virtual void ProcessMessages() = 0;

  virtual gdi::Bitmap& Surface() = 0;
  // Brings the surface up to date before it is read (a player that defers its frames paints
  // the last one now). Takes the player's lock: not to be called with the surface locked.
  virtual void UpdateSurface() {}
  // A number that changes whenever the surface's pixels may have changed; 0 when the window
  // cannot tell (then every read must assume a change).
  virtual uint64_t SurfaceVersion() const { return 0; }

  // Resizes the control to what the player's CanAutoSize asks for.
  virtual void AdjustSize() {}

  // The player attaches itself at construction and detaches at destruction.
  virtual void AttachPlayer(TCustomSlidePlayer* p) = 0;
};

}  // namespace player
