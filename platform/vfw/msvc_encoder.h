// Microsoft Video 1 encoder: uncompressed device-independent bitmaps in, packets out.
//
// The picture is coded in 4 x 4 blocks, bottom row of blocks first. Each block is skipped
// (between key frames, when it is close enough to what the decoder already shows), filled
// with one colour, or coded with two colours (one bit per pixel) or eight (two per 2 x 2
// quadrant). The choice weighs each block's error against its size by a factor that the
// quality sets; there is no iterative clustering: the two colours of a block or quadrant are
// the means of its pixels above and below their mean luminance.
//
// A skip saves bits once, but what it leaves on screen stays there in every later frame until
// the block is coded again. So a skip is weighed as if its error stayed one more frame, and a
// block whose input keeps changing (a fade) carries what its skips left over what coding would
// show, summed over the frames since it was last coded, until that outweighs the bits. A
// block whose input is still keeps one constant error: when the whole picture holds, that
// error is weighed over every frame until the next key frame, and healed where it outweighs
// the bits. Then, and for a frame identical to the one before with nothing left to heal, the
// packet is all skips without a search.
//
// Input depths: 32 and 24 bits (coded as 15-bit RGB), 16 bits (15-bit RGB, taken as it is)
// and 8 bits with a colour table (coded as indices of that table). A width or height that is
// not a multiple of 4 is coded padded to the next multiple, repeating the last column and the
// bottom row; the output format declares the padded size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vfw/vfw.h"

namespace msvc {

// The bitstream. Each block begins with a 16-bit word, low byte first:
//  - kSkipCode + n (a top byte of 0x84..0x87): this block and the next n - 1 are skipped, n at
//    most kLongestSkip;
//  - 16-bit form: kFillFlag set, one 15-bit colour for the block; clear, 16 flag bits (bit i
//    for pixel i, row i / 4 from the bottom, column i % 4) and two colours, or eight (two per
//    2 x 2 quadrant) when the first colour has kFillFlag set;
//  - 8-bit form: a top byte of kFillMarker8 and one index; below it, flags and two indices;
//    kEightMarker8 or more, flags and eight.
inline constexpr uint16_t kSkipCode = 0x8400;
inline constexpr int kLongestSkip = 1023;
inline constexpr uint16_t kFillFlag = 0x8000;
inline constexpr uint8_t kFillMarker8 = 0x80;
inline constexpr uint8_t kEightMarker8 = 0x90;

constexpr int kDefaultQuality = 6550;
constexpr int kDefaultKeyFrameEvery = 5;

// Per block, the error (times 16) that it shows beyond what coding it would, and the sum of
// such errors over the frames since it was last coded in which its input changed.
struct BlockDebt {
  int64_t excess = 0, sum = 0;
};

class RowPool;

struct Settings {
  int quality = kDefaultQuality;  // 0..10000
  int keyFrameEvery = kDefaultKeyFrameEvery;  // 0: only the first frame is a key frame
  int threads = 0;  // 0: chosen by frame size and machine
};

class Encoder {
 public:
  explicit Encoder(const Settings& settings = {});
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Takes the input format: a header and the colour table after it (format points to
  // formatSize bytes). Returns an empty string, or why the format is not taken.
  std::string SetInput(const void* format, size_t formatSize);

  // The output format once the input is set: the header of the compressed bitmap, with the
  // colour table after it in the 8-bit form.
  const std::vector<uint8_t>& OutputFormat() const { return outFormat_; }
  int32_t CodedWidth() const { return cw_; }
  int32_t CodedHeight() const { return ch_; }
  // Bytes of pixel data one input frame has.
  size_t InputImageSize() const { return inImageSize_; }

  // Encodes the frame's pixels (InputImageSize() bytes, in the input format) into packet and
  // returns whether it is a key frame. Every keyFrameEvery-th frame, counted from the first,
  // is one.
  bool Encode(const uint8_t* pixels, std::vector<uint8_t>& packet);
  // Encodes a frame identical to the last one given to Encode: usually the all-skip packet.
  bool EncodeRepeat(std::vector<uint8_t>& packet);

 private:
  struct Row;
  // last: the previous input frame, or null; hold: pixels are the same as last.
  void EncodeRow(const uint8_t* pixels, const uint8_t* last, bool key, bool hold, int by, Row& out);
  bool EncodeFrame(const uint8_t* pixels, const uint8_t* last, bool hold,
                   std::vector<uint8_t>& packet);
  std::unique_ptr<RowPool> pool_;

  Settings settings_;
  int32_t w_ = 0, h_ = 0;  // input size
  int32_t cw_ = 0, ch_ = 0;  // coded size, multiples of 4
  int bits_ = 0;
  bool topDown_ = false;
  size_t stride_ = 0, inImageSize_ = 0;
  std::vector<uint32_t> palette_;  // 8 bits: 0x00RRGGBB per index
  std::vector<uint8_t> outFormat_;
  std::vector<uint32_t> ref_;  // what the decoder shows: coded size, bottom-up, 0x00RRGGBB
  std::vector<Row> rows_;
  std::vector<BlockDebt> debt_;
  bool owing_ = false;  // some block shows such an error
  std::vector<uint8_t> last_;  // the previous input frame
  bool haveLast_ = false;
  int64_t frame_ = 0;
  int64_t lambda_ = 0;  // rate weight, in error units per bit, times 16
};

// 15-bit RGB to 8 bits per channel as decoders widen it: (v << 3) | (v >> 2).
constexpr uint32_t Expand555(uint16_t c) {
  uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 3) | (g >> 2);
  b = (b << 3) | (b >> 2);
  return r << 16 | g << 8 | b;
}

}  // namespace msvc
