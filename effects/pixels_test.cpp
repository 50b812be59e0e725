// The pixel effects: blend values, the seeded draws against a plain generator stepped pixel by
// pixel, channel order and phases, the pixelation table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "effects/pixels.h"
#include "effects/pixels_p.h"
#include "platform/gdi/random.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Bitmap;

// The fourth byte is on top and blue is lowest, so Channel counts 0 blue, 1 green, 2 red and 3 the
// fourth byte, the same order as the factor arrays in the effects.
constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}
int Channel(uint32_t p, int c) { return int(p >> (8 * c)) & 0xFF; }
// The blend step as written: d + ((s - d) * A) asr 8.
int Step(int d, int s, int A) { return d + (((s - d) * A) >> 8); }

// X and Y come from ComputeShare for image's size, and that size is also passed as W and H.
// display must have the same size, because the effects walk both bitmaps with the one width and
// height.
void Call(TEffectProc proc, Bitmap& display, const Bitmap& image, int progress) {
  const ProgressShare xy = ComputeShare(image.Width(), image.Height(), progress);
  proc(display, image, image.Width(), image.Height(), xy.X, xy.Y, uint8_t(progress));
}

// The values pin the rounding of asr 8, which goes down and not toward zero. At 50 A is 128: from
// 0 to 255 adds 32640 >> 8 = 127, while from 255 to 0 adds -32640 >> 8 = -128 and also ends at
// 127. At 1 A is 2.56 rounded to 3, so 200 toward 10 adds -570 >> 8 = -3 and gives 197.
TEST(Fade, BlendValues) {
  struct Case {
    int progress;
    uint32_t base, image, expected;
  } const cases[] = {
      {50, Px(0xAB, 0, 0, 0), Px(0x11, 255, 255, 255), Px(0xAB, 127, 127, 127)},
      {50, Px(0x00, 255, 255, 255), Px(0xFF, 0, 0, 0), Px(0x00, 127, 127, 127)},
      {50, Px(0x42, 100, 100, 100), Px(0x42, 101, 101, 101), Px(0x42, 100, 100, 100)},
      {99, Px(0x07, 0, 0, 0), Px(0x00, 255, 255, 255), Px(0x07, 252, 252, 252)},
      {1, Px(0x00, 200, 0, 10), Px(0x00, 10, 255, 200), Px(0x00, 197, 2, 12)},
      {25, Px(0x00, 0, 255, 128), Px(0x00, 255, 0, 128), Px(0x00, 63, 191, 128)},
  };
  for (const Case& c : cases) {
    Bitmap display = testsupport::Solid(3, 2, c.base);
    const Bitmap image = testsupport::Solid(3, 2, c.image);
    Call(Fade, display, image, c.progress);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(display.Pixel(x, y), c.expected) << std::hex << c.base << " -> " << c.image;
  }
}

TEST(Fade, EveryChannelPairMatchesTheBlendStep) {
  // 256 x 256 pixels hold every (d, s) pair, in each channel, with the fourth byte varying.
  Bitmap base(256, 256), image(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // x gives the old value and y the new one. Green runs backwards in base and blue runs
      // backwards in image, so an effect that mixed up two channels would give other results.
      base.SetPixel(x, y, Px(uint32_t(x ^ y), uint32_t(x), uint32_t(255 - x), uint32_t(x)));
      image.SetPixel(x, y, Px(uint32_t(y), uint32_t(y), uint32_t(y), uint32_t(255 - y)));
    }
  for (int progress : {1, 25, 50, 75, 99}) {
    const int A = gdi::MulDiv(256, progress, 100);
    Bitmap display = base.Clone();
    Call(Fade, display, image, progress);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint32_t d = base.Pixel(x, y), s = image.Pixel(x, y), got = display.Pixel(x, y);
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(Channel(got, c), Step(Channel(d, c), Channel(s, c), A))
              << "progress " << progress << " pixel " << x << ", " << y << " channel " << c;
        // The factor for the fourth byte is 0, so Display's value has to survive whatever Image
        // holds there.
        ASSERT_EQ(Channel(got, 3), Channel(d, 3));
      }
  }
}

TEST(BlendRect, BlendsOnlyTheRectangle) {
  const Bitmap src = testsupport::Pattern(9, 7, 2);
  const Bitmap dst0 = testsupport::Pattern(9, 7, 1);
  Bitmap dst = dst0.Clone();
  // This covers columns 2 to 6 and rows 1 to 4, with the right and bottom edges exclusive. 50
  // percent gives the factor 128 that Step gets below.
  BlendRect(dst, src, 50, 2, 1, 5, 4);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
      const uint32_t d = dst0.Pixel(x, y), s = src.Pixel(x, y), got = dst.Pixel(x, y);
      if (!inside) {
        EXPECT_EQ(got, d) << x << ", " << y;
        continue;
      }
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(got, c), Step(Channel(d, c), Channel(s, c), 128));
      EXPECT_EQ(Channel(got, 3), Channel(d, 3));
    }
  // A rectangle reaching past the bitmap blends the part inside it.
  Bitmap edge = dst0.Clone();
  // Of (6, 5) to (16, 15) only columns 6 to 8 and rows 5 to 6 lie in the 9 x 7 bitmap. 100 percent
  // gives the factor 256, so the colours become exactly those of src while the fourth byte stays
  // that of dst0.
  BlendRect(edge, src, 100, 6, 5, 10, 10);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool inside = x >= 6 && y >= 5;
      const uint32_t want = inside
                                ? (src.Pixel(x, y) & 0xFFFFFFu) | (dst0.Pixel(x, y) & 0xFF000000u)
                                : dst0.Pixel(x, y);
      EXPECT_EQ(edge.Pixel(x, y), want) << x << ", " << y;
    }
}

// Dissolve, Random Bars and Channel Mix draw from a generator of their own seeded with
// Image's handle: compare them with one stepped draw by draw.
TEST(SeededEffects, DrawOncePerElementInStorageOrder) {
  // 407 pixels make 50 blocks of eight lanes and 7 left over, so Dissolve runs both its block copy
  // and the pixel loop that finishes from the stepped lanes.
  const int W = 37, H = 11;  // W x H is not a multiple of any vector width
  Bitmap image = testsupport::Pattern(W, H, 5);
  const Bitmap base = testsupport::Pattern(W, H, 6);
  for (uint32_t handle : {1u, 0xDEADBEEFu, 0x80000000u, 123456789u}) {
    image.SetHandleValue(handle);
    for (int progress : {1, 17, 50, 83, 99}) {
      Bitmap dissolve = base.Clone(), rows = base.Clone(), cols = base.Clone();
      Call(Dissolve, dissolve, image, progress);
      Call(RandomBarsHorizontal, rows, image, progress);
      Call(RandomBarsVertical, cols, image, progress);

      gdi::TRandom pixelDraws(handle), rowDraws(handle), colDraws(handle);
      std::vector<bool> rowTaken(H), colTaken(W);
      // The first draw belongs to the bottom row, so draw k lands on row H - 1 - k.
      for (int k = 0; k < H; ++k) rowTaken[size_t(H - 1 - k)] = rowDraws.Random(100) < progress;
      for (int x = 0; x < W; ++x) colTaken[size_t(x)] = colDraws.Random(100) < progress;
      for (int y = H - 1; y >= 0; --y)  // bottom row first
        for (int x = 0; x < W; ++x) {
          // This must draw for each pixel, taken or not, and in the same order as Dissolve; one
          // skipped draw would shift all later ones.
          const bool taken = pixelDraws.Random(100) < progress;
          const auto from = [&](bool t) { return (t ? image : base).Pixel(x, y); };
          ASSERT_EQ(dissolve.Pixel(x, y), from(taken)) << handle << " " << progress;
          ASSERT_EQ(rows.Pixel(x, y), from(rowTaken[size_t(y)])) << handle << " " << progress;
          ASSERT_EQ(cols.Pixel(x, y), from(colTaken[size_t(x)])) << handle << " " << progress;
        }
    }
  }
}

TEST(SeededEffects, SingleLineBarsMakeOneDraw) {
  // With one row (one column) the first draw alone decides.
  Bitmap image = testsupport::Pattern(5, 1, 7);
  image.SetHandleValue(77);
  gdi::TRandom first(77);
  const int draw = first.Random(100);
  // Both draw and draw + 1 are used as progress below, so the draw has to leave them within 1 to
  // 99.
  ASSERT_TRUE(draw >= 1 && draw <= 98) << draw;
  Bitmap tall = testsupport::Pattern(1, 5, 7);
  tall.SetHandleValue(77);
  // The comparison is strict: at progress equal to the draw the line keeps the base picture, and
  // one step later it takes Image's.
  for (int progress : {draw, draw + 1}) {
    Bitmap d = testsupport::Pattern(5, 1, 8), e = testsupport::Pattern(1, 5, 8);
    Call(RandomBarsHorizontal, d, image, progress);
    Call(RandomBarsVertical, e, tall, progress);
    EXPECT_EQ(testsupport::Equal(d, image), progress > draw) << progress;
    EXPECT_EQ(testsupport::Equal(e, tall), progress > draw) << progress;
  }
}

TEST(SeededEffects, SameFramesAnyOrderGrowingAndGeneratorUntouched) {
  const TEffectProc procs[] = {Dissolve, RandomBarsHorizontal, RandomBarsVertical, ChannelMix};
  const Bitmap image = testsupport::Pattern(23, 19, 5);
  const Bitmap base = testsupport::Pattern(23, 19, 6);
  for (TEffectProc proc : procs) {
    // Slot 0 stays unused so that the index is the progress.
    std::vector<Bitmap> frames(100);
    for (int p = 99; p >= 1; --p) {  // descending, as in reverse
      frames[size_t(p)] = base.Clone();
      // The process generator gets a known seed before each call, so one stray draw by an effect
      // would show in the check after it.
      gdi::SetRandSeed(4242);
      Call(proc, frames[size_t(p)], image, p);
      ASSERT_EQ(gdi::RandSeed(), 4242u);
    }
    for (int p = 1; p <= 99; ++p) {
      Bitmap again = base.Clone();
      Call(proc, again, image, p);
      ASSERT_TRUE(testsupport::Equal(again, frames[size_t(p)])) << p;
      // Progress 99 has no later frame to compare with. For the others the distance can only
      // shrink, because the draws are the same at each progress: a pixel or line once chosen stays
      // chosen, and ChannelMix's factors never go down.
      if (p == 99) break;
      // Every channel is at least as close to Image at the next progress.
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x)
          for (int c = 0; c < 4; ++c) {
            const int s = Channel(image.Pixel(x, y), c);
            ASSERT_LE(std::abs(Channel(frames[size_t(p + 1)].Pixel(x, y), c) - s),
                      std::abs(Channel(frames[size_t(p)].Pixel(x, y), c) - s))
                << "progress " << p << " pixel " << x << ", " << y;
          }
    }
  }
  // The process generator then goes on exactly where it was.
  gdi::SetRandSeed(99);
  // expected shadows the process generator: same seed, same first draw. After the two effects have
  // run, the next value of both must still agree.
  gdi::TRandom expected(99);
  expected.Random(10);
  gdi::Random(10);
  Bitmap d = base.Clone();
  Call(Dissolve, d, image, 50);
  Call(ChannelMix, d, image, 50);
  EXPECT_EQ(gdi::Random(1000), expected.Random(1000));
}

TEST(ChannelMix, OrderFromTheSeedAndThePhases) {
  // Black base, white picture: a channel blended with A reads 255 * A / 256.
  struct Phase {
    // The first step of a phase has the factor 256 / 33 rounded to 8, and 255 * 8 >> 8 is 7. At 50
    // the second channel is 17 steps into its phase: 17 * 256 / 33 rounds to 132, and 255 * 132 >>
    // 8 is 131.
    int progress, first, second, third;
  } const phases[] = {
      {1, 7, 0, 0},      {33, 255, 0, 0},   {34, 255, 7, 0},     {50, 255, 131, 0},
      {66, 255, 255, 0}, {67, 255, 255, 7}, {99, 255, 255, 255},
  };
  for (uint32_t handle : {1u, 2u, 3u, 0xCAFEBABEu, 0x0BADF00Du, 31337u}) {
    gdi::TRandom rng(handle);
    const int first = rng.Random(3);
    int second;
    // The repeat draws have to be copied too, since each one moves the generator on and decides
    // which channel comes second.
    do second = rng.Random(3);
    while (second == first);
    // The three indices 0, 1 and 2 add up to 3, so the one not drawn is what remains.
    const int third = 3 - first - second;

    Bitmap image = testsupport::Solid(6, 5, Px(0x10, 255, 255, 255));
    image.SetHandleValue(handle);
    for (const Phase& ph : phases) {
      Bitmap display = testsupport::Solid(6, 5, Px(0x9C, 0, 0, 0));
      Call(ChannelMix, display, image, ph.progress);
      const uint32_t p = display.Pixel(3, 2);
      EXPECT_EQ(Channel(p, first), ph.first) << handle << " at " << ph.progress;
      EXPECT_EQ(Channel(p, second), ph.second) << handle << " at " << ph.progress;
      EXPECT_EQ(Channel(p, third), ph.third) << handle << " at " << ph.progress;
      EXPECT_EQ(Channel(p, 3), 0x9C);
      // The checks above read one pixel; this one extends them to the whole frame.
      EXPECT_TRUE(testsupport::Equal(display, testsupport::Solid(6, 5, p)));
    }
  }
}

TEST(Pixelate, FramesOfTheTable) {
  // 400 x 300: the source rectangle (xs, ys, sw, sh), from Display (the base frame, blended
  // toward Image by the given percent) or from Image, shown on (-2xs, -2ys, W + 4xs, H + 4ys).
  struct Row {
    // At 25, X is 100 and the zoom is 180 - 41 = 139 percent, so xs is 139 and sw is 400 - 278 =
    // 122. At 75 the distance is measured from the far end, 400 - 300 = 100, which gives the same
    // rectangle but from Image.
    int progress, X, Y, xs, ys, sw, sh;
    bool fromImage;
    int blend;  // -1: none
  } const rows[] = {
      {1, 4, 3, 7, 5, 386, 290, false, -1},        {25, 100, 75, 139, 104, 122, 92, false, -1},
      {41, 164, 123, 185, 139, 30, 22, false, 5},  {50, 200, 150, 196, 147, 8, 6, false, 50},
      {51, 204, 153, 196, 147, 8, 6, false, 55},   {59, 236, 177, 185, 139, 30, 22, false, 95},
      {75, 300, 225, 139, 104, 122, 92, true, -1}, {99, 396, 297, 7, 5, 386, 290, true, -1},
  };
  const int W = 400, H = 300;
  const Bitmap base = testsupport::Pattern(W, H, 1);
  const Bitmap image = testsupport::Pattern(W, H, 2);
  for (const Row& r : rows) {
    const ProgressShare xy = ComputeShare(W, H, r.progress);
    ASSERT_EQ(xy.X, r.X);
    ASSERT_EQ(xy.Y, r.Y);
    Bitmap display = base.Clone();
    Pixelate(display, image, W, H, xy.X, xy.Y, uint8_t(r.progress));

    const int dw = W + 4 * r.xs, dh = H + 4 * r.ys;
    for (int y = 0; y < H; ++y) {
      // The centre of the destination row is mapped back into the source and rounded down. At
      // progress 50 the stretched height is 300 + 588 = 888, and row 0 gives 589 * 6 / 1776 = 1,
      // so it shows source row 148. The doubling keeps the half pixel in whole numbers.
      const int sy = r.ys + int((2 * int64_t(y + 2 * r.ys) + 1) * r.sh / (2 * int64_t(dh)));
      for (int x = 0; x < W; ++x) {
        const int sx = r.xs + int((2 * int64_t(x + 2 * r.xs) + 1) * r.sw / (2 * int64_t(dw)));
        uint32_t want = (r.fromImage ? image : base).Pixel(sx, sy);
        if (r.blend >= 0) {
          // The blend is worked out from base and not from display, because Pixelate has already
          // stretched display over itself by now.
          const uint32_t d = base.Pixel(sx, sy), s = image.Pixel(sx, sy);
          const int A = gdi::MulDiv(256, r.blend, 100);
          want = d & 0xFF000000u;
          for (int c = 0; c < 3; ++c)
            want |= uint32_t(Step(Channel(d, c), Channel(s, c), A)) << (8 * c);
        }
        ASSERT_EQ(display.Pixel(x, y), want)
            << "progress " << r.progress << " pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace

}  // namespace effects
