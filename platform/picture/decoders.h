// Inside the picture loader: what the decoders share, and the decoders of each file.
#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/picture.h"

namespace picture::detail {

// Throws PictureError "<name>: <what>".
[[noreturn]] void Fail(const std::string& name, const std::string& what);
// Refuses a size past the limits of picture.h, or a negative one.
void CheckSize(const std::string& name, int64_t w, int64_t h);
// "W × H".
std::string Dims(int64_t w, int64_t h);
// Throws the error of a picture whose pixels could not be allocated.
[[noreturn]] void FailMemory(const std::string& name, int64_t w, int64_t h);

uint32_t Le16(const QByteArray& b, qsizetype at);
uint32_t Le32(const QByteArray& b, qsizetype at);
uint32_t Be16(const QByteArray& b, qsizetype at);
uint32_t Be32(const QByteArray& b, qsizetype at);

// One file being decoded: its name for errors, its bytes, what was asked for, and the guard
// that abandons a decode that is cancelled or runs past its processor or wall time.
class Input {
 public:
  Input(std::string name, QByteArray bytes, const DecodeOptions& options);
  const std::string name;
  const QByteArray bytes;
  const DecodeOptions options;
  // Throws DecodeCancelled or the time-limit error when the decode must stop.
  void Check() const;
  // Whether Check would throw.
  bool Stopped() const;
  // Reports the decode's failure: the cancel or time limit when one stopped it, else what.
  [[noreturn]] void Fail(const std::string& what) const;
  // The processor and wall time left to the decode (for a picture decoded inside it).
  double CpuLeft() const;
  double WallLeft() const;
  // Time spent waiting for memory (Reservation) counts against neither limit.
  void Waited(double seconds) const { waited_ += seconds; }

 private:
  double cpuStart_, wallStart_;
  mutable double waited_ = 0;
};

// The memory a decode will need, taken from DecodeMemoryBudget() for the object's life:
// waits (stopping when the decode is to) while other decodes hold it; a need larger than the
// whole budget fails at once with the memory error for w x h.
class Reservation {
 public:
  Reservation(const Input& in, int64_t bytes, int64_t w, int64_t h);
  ~Reservation();
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  int64_t bytes_ = 0;
};

// Whether bytes of memory can be had now (tried, then given back).
bool Fits(int64_t bytes);

// A read-only device over an input's bytes that fails its reads once the decode is to stop,
// so a decoder that reads as it goes (libjpeg between scans, libpng between rows) ends soon.
class GuardedBuffer : public QIODevice {
 public:
  GuardedBuffer(const Input& in, QByteArray data);
  bool isSequential() const override { return false; }
  qint64 size() const override { return data_.size(); }
  bool seek(qint64 pos) override;

 protected:
  qint64 readData(char* data, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const Input& in_;
  const QByteArray data_;
};

// Collects the messages Qt's image plugins give while this thread decodes.
// Captures nest: the innermost one collects.
class WarningCapture {
 public:
  WarningCapture();
  ~WarningCapture();
  QStringList list;

 private:
  QStringList* outer_;
};

// The size to decode a picture of natural size w x h at (already upright) for the options:
// the size it will be shown at when that is smaller, else w x h.
QSize ScaledSize(int w, int h, const DecodeOptions& o);
// Turns an image upright by its EXIF orientation (1..8; others leave it).
QImage Oriented(const QImage& img, int orientation);
// Whether an orientation turns the picture a quarter (its width and height trade places).
inline bool Transposes(int orientation) { return orientation >= 5 && orientation <= 8; }

// A graphic of a 32-bit image (ARGB32 when it has transparency, else RGB32; others are
// converted band by band). Opaque graphics get a fourth byte of 0.
std::shared_ptr<const TGraphic> FromImage(const QImage& img, const std::string& name = "picture");

// EXIF: where a file's TIFF-structured block is, and what it says.
QByteArray FindExif(const QByteArray& bytes);
int ExifOrientation(const QByteArray& tiff);  // 1 when there is none
std::string ExifDateTaken(const QByteArray& tiff);  // "" when there is none

// Metafiles checked before the libraries see them (metafile_check.cpp).
void CheckEmf(const std::string& name, const QByteArray& bytes);
void CheckWmf(const std::string& name, const QByteArray& bytes);

// A PNG's pixels through libpng (data: the stream as checked); alpha says whether it has any.
QImage ReadPng(const Input& in, const QByteArray& data, bool& alpha);

std::shared_ptr<const TGraphic> DecodeWmf(const Input& in);
std::shared_ptr<const TGraphic> DecodeEmf(const Input& in);
std::shared_ptr<const TGraphic> DecodeSvg(const Input& in);
std::shared_ptr<const TGraphic> DecodeHeif(const Input& in);
std::shared_ptr<const TGraphic> DecodeAvif(const Input& in);
// Refuses a HEIF/AVIF grid whose declared size, tile count or tiles' pixels are past the
// limits, from its boxes, before anything is decoded.
void CheckGrid(const std::string& name, const QByteArray& bytes);
// The EXIF block of a HEIF file, without its offset prefix; empty when there is none.
QByteArray HeifExif(const QByteArray& bytes);

// The SVG as Qt SVG may read it: nothing outside the file referred to, embedded pictures
// checked by our loader and re-embedded at most at bound, kMaxSvgStops. Notes say what was
// left out.
QByteArray SelfContainedSvg(const Input& in, QSize bound, std::vector<std::string>& notes);

// Renders an SVG document into a transparent w x h image, the document's own canvas mapped
// onto target(size of that canvas), in pixels of the image.
QImage RenderSvg(const std::string& name, const QByteArray& svg, int w, int h,
                 const std::function<QRectF(QSizeF)>& target);

}  // namespace picture::detail
