// Pictures and their graphics.
//
// A graphic has a natural size and draws itself onto a bitmap; its transparent parts leave
// what was there. A TPicture holds one graphic (or none) and notifies its owner on change.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/gdi/bitmap.h"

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
  // Loads a file, choosing the decoder by its extension in any letter case. Throws
  // PictureError naming the file and the fault; the picture is unchanged then.
  void LoadFromFile(const std::string& path);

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

// The largest picture accepted: sides up to 16383 pixels (the pivot effects' fixed-point
// rotation holds no more) and at most 200 million pixels in all.
constexpr int32_t kMaxPictureSide = 16383;
constexpr int64_t kMaxPicturePixels = 200'000'000;

// Decodes a file into a graphic (see TPicture::LoadFromFile). The formats, by extension in
// any letter case: png; jpg, jpeg (turned upright by their EXIF orientation); bmp; ico (its
// largest image); wmf; emf (metafiles drawn at the size their header gives, 96 dots per inch,
// transparent where they draw nothing). A truncated, corrupt, empty, oversized or mislabelled
// file raises PictureError "<file name>: <what is wrong>"; no partial picture is ever made.
std::shared_ptr<const TGraphic> LoadGraphic(const std::string& path);
// The same for bytes already in memory; `name` gives the extension and the name in errors.
std::shared_ptr<const TGraphic> DecodeGraphic(const std::string& name, const void* data, size_t size);

// Makes a 32-bit graphic of a bitmap's pixels (opaque).
std::shared_ptr<const TGraphic> GraphicFromBitmap(const gdi::Bitmap& bmp);
// Makes a graphic of an image in memory (with its transparency, if it has any).
class QImage;
std::shared_ptr<const TGraphic> GraphicFromImage(const QImage& img);
