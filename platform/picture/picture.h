// Pictures and their graphics.
//
// A graphic has a natural size and draws itself onto a bitmap; its transparent parts leave
// what was there. A TPicture holds one graphic (or none) and notifies its owner on change.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

class QImage;

namespace picture {

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // A graphic of no size reports itself empty.
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // Draws into dest (logical coordinates of dc), scaled when dest is not the natural size,
  // through dc's clip and viewport.
  virtual void Draw(gdi::Bitmap& dc, const gdi::Rect& dest) const = 0;
  void Draw(gdi::Bitmap& dc, int32_t x, int32_t y) const {
    Draw(dc, gdi::Bounds(x, y, Width(), Height()));
  }
};

// A graphic held as 32-bit pixels; the fourth byte is the opacity when HasAlpha().
class TBitmapGraphic : public TGraphic {
 public:
  TBitmapGraphic() = default;
  TBitmapGraphic(gdi::Bitmap&& px, bool hasAlpha) : px_(std::move(px)), alpha_(hasAlpha) {}
  int32_t Width() const override { return px_.Width(); }
  int32_t Height() const override { return px_.Height(); }
  void Draw(gdi::Bitmap& dc, const gdi::Rect& dest) const override;
  const gdi::Bitmap& Pixels() const { return px_; }
  bool HasAlpha() const { return alpha_; }

 private:
  gdi::Bitmap px_;
  bool alpha_ = false;
};

// How a picture is decoded. By default at its natural size; with a bound, a picture larger
// than the size it will be shown at is decoded at that size (a filtered reduction, through
// the decoder's own scaled decoding where it has one), so the shown pixels are the same
// picture at far less cost. Pictures that fit decode exactly as without a bound.
struct DecodeOptions {
  // The box the picture is shown in; 0 x 0 = no bound.
  int32_t boundWidth = 0, boundHeight = 0;
  // false: shown fitted inside the box (the smaller scale); true: covering it (the larger).
  bool cover = false;
  // When it becomes true the decode is abandoned (DecodeCancelled) within a fraction of a
  // second, for the formats read through a stream (all but HEIF/AVIF and metafiles).
  const std::atomic<bool>* cancel = nullptr;
  // Processor time one decode may take before it is abandoned, and wall time (which also
  // counts the decoder's own threads; time waiting for memory does not count).
  double cpuSeconds = 30.0;
  double wallSeconds = 60.0;
  // Notes about a picture shown all the same ("NAME: a reference to '…' outside the SVG is
  // not followed"), called on the decoding thread; none: not said.
  std::function<void(const std::string&)> warn;
};

class TPicture {
 public:
  std::shared_ptr<const TGraphic> Graphic() const { return graphic_; }
  bool HasGraphic() const { return graphic_ != nullptr; }
  int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
  int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Graphics are immutable once made, so pictures share them.
  void SetGraphic(std::shared_ptr<const TGraphic> g);
  void Assign(const TPicture& other) { SetGraphic(other.graphic_); }
  void Clear() { SetGraphic(nullptr); }
  // Loads a file (see LoadGraphic). Throws PictureError naming the file and the fault; the
  // picture is unchanged then.
  void LoadFromFile(const std::string& path, const DecodeOptions& options = {});

  // Change notification; detached while null.
  std::function<void()> OnChange;

 private:
  std::shared_ptr<const TGraphic> graphic_;
};

// A picture file that cannot be used.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The decode was abandoned because DecodeOptions::cancel was set.
class DecodeCancelled : public PictureError {
 public:
  using PictureError::PictureError;
};

// The largest picture accepted: sides up to 16383 pixels (the pivot effects' fixed-point
// rotation holds no more) and at most 200 million pixels in all; metadata (text, profiles,
// EXIF) of at most 16 MB; a JPEG of at most 100 scans; files of at most 1 GB.
constexpr int32_t kMaxPictureSide = 16383;
constexpr int64_t kMaxPicturePixels = 200'000'000;
constexpr int64_t kMaxMetadataBytes = 16 << 20;
constexpr int kMaxJpegScans = 100;
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;
// The tiles of one HEIF or AVIF grid (a 16383-pixel square of 512-pixel tiles has 1024).
constexpr int kMaxGridTiles = 1024;
// The stops of all gradients of one SVG.
constexpr int64_t kMaxSvgStops = 10000;

// Decodes a file into a graphic. The format is the one the contents show (a PNG named .jpg
// is a PNG); the extension, in any letter case, must be one of PictureExtensions(). Formats:
// PNG, JPEG, BMP, ICO (its largest image), GIF (its first frame), WebP, TIFF (its first
// page), HEIF/HEIC and AVIF, SVG, WMF and EMF (metafiles drawn at the size their header
// gives, 96 dots per inch, transparent where they draw nothing). Pictures that carry an
// orientation (EXIF in JPEG, TIFF, WebP and PNG; HEIF's own transforms) come out upright.
// A truncated, corrupt, empty, oversized or unknown file raises PictureError "<file name>:
// <what is wrong>"; no partial picture is ever made. Only regular files are opened, and
// never blocks on a device or pipe. Thread-safe.
std::shared_ptr<const TGraphic> LoadGraphic(const std::string& path,
                                            const DecodeOptions& options = {});
// The same for bytes already in memory; `name` gives the extension and the name in errors.
std::shared_ptr<const TGraphic> DecodeGraphic(const std::string& name, const void* data,
                                              size_t size, const DecodeOptions& options = {});

// The file extensions of the formats above, lower case, without the dot.
const std::vector<std::string>& PictureExtensions();
// Whether a file name has one of those extensions (in any letter case).
bool HasPictureExtension(const std::string& name);

// When the picture was taken, from its EXIF DateTimeOriginal (JPEG, TIFF, WebP, PNG, HEIF):
// the camera's local time as written, "YYYY:MM:DD HH:MM:SS", and that time read in this
// machine's zone as seconds since the epoch. None when the file has no such date or cannot
// be read. Thread-safe; reads only the file's head and metadata.
struct DateTaken {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string text;
  std::time_t seconds = 0;
};
std::optional<DateTaken> ReadDateTaken(const std::string& path);

// Under an address-space or data limit (ulimit -v, prlimit --as) decodes share a budget of
// memory: each waits until what it will need is free, and one that could never fit fails
// with "not enough memory". The budget is half of what the limit leaves once the process
// has started; without a limit there is none (0) and decodes never wait. The first call also
// keeps the allocator to two arenas under a limit (each would reserve 64 MB of addresses).
int64_t DecodeMemoryBudget();

// Makes a 32-bit graphic of a bitmap's pixels (opaque).
std::shared_ptr<const TGraphic> GraphicFromBitmap(const gdi::Bitmap& bmp);
// Makes a graphic of an image in memory (with its transparency, if it has any).
std::shared_ptr<const TGraphic> GraphicFromImage(const QImage& img);

}  // namespace picture

// The picture types by their short names, as the player and the program use them.
using picture::DecodeGraphic;
using picture::DecodeOptions;
using picture::GraphicFromBitmap;
using picture::GraphicFromImage;
using picture::kMaxPicturePixels;
using picture::kMaxPictureSide;
using picture::LoadGraphic;
using picture::PictureError;
using picture::TBitmapGraphic;
using picture::TGraphic;
using picture::TPicture;
