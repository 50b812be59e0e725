/*
 * Checks drawing, clipping, saved states and rectangle arithmetic against results worked out
 * independently, mostly pixel by pixel. Pattern supplies the source images, and a clone taken
 * before a call supplies the pixels that must stay unchanged. Where a bitmap is copied onto
 * itself, the reference is usually the same call reading from a separate clone, so nothing
 * overlaps there. Clip, viewport and saved states belong to the destination bitmap, so each one is
 * set on that bitmap before the call it should affect.
 */
#include "platform/gdi/bitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "tests/support/testsupport.h"

using namespace gdi;
using testsupport::Pattern;

// In a 3 x 2 bitmap, pixel (x, y) sits at index (1 - y) * 3 + x, so (0, 1) is index 0 and (2, 0)
// is index 5.
TEST(Bitmap, RowsAreStoredBottomUp) {
  Bitmap b(3, 2);
  b.SetPixel(0, 1, 0x11);  // bottom row, first pixel in memory
  b.SetPixel(2, 0, 0x22);  // top row, last pixel in memory
  EXPECT_EQ(b.Bits()[0], 0x11u);
  EXPECT_EQ(b.Bits()[5], 0x22u);
  Bitmap empty(0, 5);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(Bitmap, HandlesAreUniqueAndOfBothParities) {
  std::set<uint32_t> seen;
  int odd = 0, changes = 0;
  uint32_t prev = 0;
  for (int i = 0; i < 2000; ++i) {
    Bitmap b;
    EXPECT_NE(b.Handle(), 0u);
    EXPECT_TRUE(seen.insert(b.Handle()).second);
    odd += b.Handle() & 1;
    // The first pass is skipped because prev does not hold a handle yet.
    if (i && ((b.Handle() ^ prev) & 1)) ++changes;
    prev = b.Handle();
  }
  EXPECT_GT(odd, 800);
  EXPECT_LT(odd, 1200);
  EXPECT_GT(changes, 800);
  // Every second bitmap of a sequence (as the player makes them) also varies in parity.
  int oddEven = 0;
  // A plain counter would pass the loop above, alternating parity on each bitmap, but here b would
  // then have the same parity every time and oddEven would be 0 or 200.
  for (int i = 0; i < 200; ++i) {
    Bitmap a, b;
    oddEven += b.Handle() & 1;
  }
  EXPECT_GT(oddEven, 60);
  EXPECT_LT(oddEven, 140);
}

TEST(BitBlt, ClipsToBothBitmaps) {
  Bitmap src = Pattern(10, 8), dst = Pattern(6, 5, 2), before = dst.Clone();
  BitBlt(dst, -2, 3, 10, 10, src, 1, 2);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Undoes the block's offset: destination (0, 3) is 2 columns into the block and on its first
      // row, so it takes source (3, 2). Rows 0 to 2 lie above the block and must keep their old
      // pixels.
      const int sx = x + 2 + 1, sy = y - 3 + 2;
      const bool inside = y >= 3 && sx < 10 && sy < 8;
      EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : before.Pixel(x, y)) << x << "," << y;
    }
  Bitmap again = dst.Clone();
  // A zero width or a negative height draws nothing; unlike StretchBlt, BitBlt does not mirror.
  BitBlt(dst, 0, 0, 0, 5, src, 0, 0);
  BitBlt(dst, 0, 0, 5, -1, src, 0, 0);
  EXPECT_TRUE(testsupport::Equal(dst, again));
}

TEST(BitBlt, OverlappingCopyReadsTheSourceFirst) {
  // The signs of dx and dy matter: a copy in one fixed walking order would survive a move one way
  // but overwrite unread pixels on a move the other way.
  for (int dx : {-3, 0, 2})
    for (int dy : {-2, 0, 3}) {
      Bitmap b = Pattern(12, 9), ref = b.Clone();
      BitBlt(b, 1 + dx, 1 + dy, 8, 6, b, 1, 1);
      Bitmap want = ref.Clone();
      BitBlt(want, 1 + dx, 1 + dy, 8, 6, ref, 1, 1);
      EXPECT_TRUE(testsupport::Equal(b, want)) << dx << "," << dy;
    }
}

TEST(BitBlt, OverlappingWholeRowsAndClippedMovesReadTheSourceFirst) {
  for (int dy : {-3, 3})
    for (bool clip : {false, true}) {
      Bitmap b = Pattern(12, 9), ref = b.Clone();
      Region r = CreateRectRgn(0, 2, 7, 8);
      if (clip) SelectClipRgn(b, r);
      BitBlt(b, 0, dy, 12, 9, b, 0, 0);
      SelectClipRgn(b, nullptr);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
          // With dy = 3, rows 0 to 2 have no source row and stay as they were; with dy = -3 the
          // same holds for rows 6 to 8. Pixels outside the clip stay too.
          const bool moved = y - dy >= 0 && y - dy < 9 && (!clip || r.Contains(x, y));
          ASSERT_EQ(b.Pixel(x, y), moved ? ref.Pixel(x, y - dy) : ref.Pixel(x, y)) << dy << clip;
        }
    }
}

TEST(StretchBlt, IdentityAtScaleOneAndNearestPixelWhenEnlarging) {
  Bitmap src = Pattern(7, 5);
  Bitmap a(7, 5), b(7, 5);
  StretchBlt(a, 0, 0, 7, 5, src, 0, 0, 7, 5);
  EXPECT_TRUE(testsupport::Equal(a, src));
  Bitmap big(14, 10);
  StretchBlt(big, 0, 0, 14, 10, src, 0, 0, 7, 5);
  // The centre rule gives floor((2x + 1) * 7 / 28), which equals x / 2: columns 2 and 3 both take
  // source column 1.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 14; ++x) ASSERT_EQ(big.Pixel(x, y), src.Pixel(x / 2, y / 2));
  // Reducing by 3 takes the pixel under each destination centre: 3i + 1.
  Bitmap wide = Pattern(30, 3), small(10, 1);
  StretchBlt(small, 0, 0, 10, 1, wide, 0, 0, 30, 3);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(small.Pixel(x, 0), wide.Pixel(3 * x + 1, 1));
}

TEST(StretchBlt, NegativeExtentsMirror) {
  // The roll of "Unroll from left" at 400 x 300, progress 50: columns 200..239 show Image
  // columns 279 down to 240.
  Bitmap img = Pattern(400, 300), d = Pattern(400, 300, 9), before = d.Clone();
  // The negative width counts leftwards from 239, covering 200 to 239. Column 239 takes source 240
  // and column 200 takes 279, hence 479 - x below.
  StretchBlt(d, 239, 0, -40, 300, img, 240, 0, 40, 300);
  for (int x = 0; x < 400; ++x) {
    const uint32_t want = (x >= 200 && x < 240) ? img.Pixel(479 - x, 7) : before.Pixel(x, 7);
    ASSERT_EQ(d.Pixel(x, 7), want) << x;
  }
  Bitmap v(4, 6);
  Bitmap src = Pattern(4, 6);
  StretchBlt(v, 0, 5, 4, -6, src, 0, 0, 4, 6);  // upside down
  for (int y = 0; y < 6; ++y) EXPECT_EQ(v.Pixel(2, y), src.Pixel(2, 5 - y));
}

TEST(StretchBlt, OversizedDestinationIsScaledThenClipped) {
  // "Expand in to middle" at 400 x 300, progress 25: Image columns 150..249 stretched onto
  // -300..699; the visible columns 0..399 show 180..219 at ten times.
  Bitmap img = Pattern(400, 300), d(400, 300);
  StretchBlt(d, -300, 0, 1000, 300, img, 150, 0, 100, 300);
  // Column 0 is offset 300 of the whole 1000-wide rectangle: floor(601 * 100 / 2000) = 30, so
  // source column 180. Scaling only the visible part would give other columns.
  EXPECT_EQ(d.Pixel(0, 10), img.Pixel(180, 10));
  EXPECT_EQ(d.Pixel(9, 10), img.Pixel(180, 10));
  EXPECT_EQ(d.Pixel(10, 10), img.Pixel(181, 10));
  EXPECT_EQ(d.Pixel(399, 299), img.Pixel(219, 299));
  Bitmap untouched = d.Clone();
  StretchBlt(d, 0, 0, 0, 300, img, 0, 0, 10, 10);
  StretchBlt(d, 0, 0, 10, 10, img, 0, 0, 0, 10);
  EXPECT_TRUE(testsupport::Equal(d, untouched));
}

TEST(StretchBlt, SelfSourceIsReadBeforeWriting) {
  Bitmap b = Pattern(40, 30), ref = b.Clone();
  // Column 0 reads column 8 while column 39 reads column 31, so neither a left-to-right nor a
  // right-to-left pass in place could avoid reading overwritten pixels.
  StretchBlt(b, -8, -6, 56, 42, b, 4, 3, 32, 24);
  Bitmap want = ref.Clone();
  StretchBlt(want, -8, -6, 56, 42, ref, 4, 3, 32, 24);
  EXPECT_TRUE(testsupport::Equal(b, want));
}

// Squeezes, shifts and mirrors of a bitmap onto itself, with and without a clip, equal the
// same stretch read from a copy.
TEST(StretchBlt, SelfSourceSqueezesAndShifts) {
  struct Case {
    int32_t x, y, w, h, sx, sy, sw, sh;
  } cases[] = {
      {10, 0, 30, 30, 0, 0, 40, 30}, {0, 0, 30, 30, 0, 0, 40, 30},   {0, 8, 40, 22, 0, 0, 40, 30},
      {0, 0, 40, 22, 0, 0, 40, 30},  {0, 29, 40, 1, 0, 0, 40, 30},   {3, 2, 40, 25, 0, 0, 40, 30},
      {0, 4, 40, 26, 0, 0, 40, 26},  {39, 0, -40, 30, 0, 0, 40, 30}, {0, 5, 40, 20, 0, 29, 40, -30},
      {-5, 0, 50, 30, 0, 0, 40, 30}, {0, 0, 40, 30, 5, 0, 30, 30},   {0, 0, 40, 30, 0, 0, 30, 30},
  };
  for (const Case& c : cases)
    for (bool clip : {false, true}) {
      Bitmap b = Pattern(40, 30), ref = b.Clone(), want = b.Clone();
      Region r = CreateEllipticRgn(2, 3, 35, 27);
      // The clip belongs to each bitmap, so both destinations need it; want starts with the same
      // pixels as b, so the area outside the clip must match as well.
      if (clip) {
        SelectClipRgn(b, r);
        SelectClipRgn(want, r);
      }
      StretchBlt(b, c.x, c.y, c.w, c.h, b, c.sx, c.sy, c.sw, c.sh);
      StretchBlt(want, c.x, c.y, c.w, c.h, ref, c.sx, c.sy, c.sw, c.sh);
      EXPECT_TRUE(testsupport::Equal(b, want))
          << c.x << "," << c.y << " " << c.w << "x" << c.h << (clip ? " clipped" : "");
    }
}

TEST(Clip, SelectCopiesTheRegionAndNullRemovesIt) {
  Bitmap d(20, 20), img = Pattern(20, 20);
  {
    Region r = CreateRectRgn(5, 5, 10, 10);
    SelectClipRgn(d, r);
  }  // the region is gone; the clip stays
  BitBlt(d, 0, 0, 20, 20, img, 0, 0);
  EXPECT_EQ(d.Pixel(5, 5), img.Pixel(5, 5));
  // Right and bottom edges are exclusive: the clip covers columns 5 to 9, so column 10 keeps its
  // initial zero.
  EXPECT_EQ(d.Pixel(10, 5), 0u);
  EXPECT_EQ(d.Pixel(4, 9), 0u);
  SelectClipRgn(d, nullptr);
  EXPECT_FALSE(HasClip(d));
  BitBlt(d, 0, 0, 20, 20, img, 0, 0);
  EXPECT_TRUE(testsupport::Equal(d, img));
}

TEST(Clip, ExcludeSaveRestoreAndViewport) {
  Bitmap d(30, 20);
  const int saved = SaveDC(d);
  ExcludeClipRect(d, 10, 5, 20, 15);
  Rect box;
  GetClipBox(d, &box);
  // A hole in the middle does not shrink the bounding box, although a rectangle wholly inside the
  // hole is not visible.
  EXPECT_EQ(box, (Rect{0, 0, 30, 20}));
  EXPECT_FALSE(RectVisible(d, {12, 7, 18, 13}));
  FillRect(d, {0, 0, 30, 20}, 0xABCDEF);
  EXPECT_EQ(d.Pixel(9, 5), 0xABCDEFu);
  EXPECT_EQ(d.Pixel(10, 5), 0u);
  EXPECT_TRUE(RestoreDC(d, saved));
  EXPECT_FALSE(HasClip(d));
  // The viewport shifts drawing and ExcludeClipRect, not the clip already selected.
  d.Fill(0);
  // Device = logical + origin, so logical (10, 5) lands on device (0, 0). GetClipBox converts
  // back, which is why the box below reads 10, 5, 15, 10.
  SetViewportOrgEx(d, -10, -5);
  IntersectClipRect(d, 10, 5, 15, 10);  // device (0, 0, 5, 5)
  GetClipBox(d, &box);
  EXPECT_EQ(box, (Rect{10, 5, 15, 10}));
  FillRect(d, {0, 0, 100, 100}, 0x010203);
  EXPECT_EQ(d.Pixel(0, 0), 0x010203u);
  EXPECT_EQ(d.Pixel(5, 5), 0u);
}

TEST(Clip, SavedDCRestoresItsOwnStateOnEveryPath) {
  Bitmap d(30, 20);
  IntersectClipRect(d, 0, 0, 20, 20);
  auto box = [&] {
    Rect b;
    GetClipBox(d, &b);
    return b;
  };
  try {
    SavedDC saved(d);
    IntersectClipRect(d, 5, 5, 10, 10);
    SaveDC(d);  // left unrestored inside the scope
    ExcludeClipRect(d, 5, 5, 10, 10);
    // Unwinding destroys saved, which restores depth 1 and thereby also drops the state left at
    // depth 2.
    throw std::runtime_error("draw failed");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(box(), (Rect{0, 0, 20, 20}));
  EXPECT_FALSE(RestoreDC(d, -1));  // both saved states are gone
  {
    SavedDC outer(d);
    SetViewportOrgEx(d, 3, 4);
    {
      SavedDC inner(d);
      SetViewportOrgEx(d, 7, 7);
    }
    Point org;
    // Setting the origin it should already have reads the old value through org without changing
    // the state.
    SetViewportOrgEx(d, 3, 4, &org);
    EXPECT_EQ(org, (Point{3, 4}));
  }
  Point org;
  SetViewportOrgEx(d, 0, 0, &org);
  EXPECT_EQ(org, (Point{0, 0}));
}

TEST(Rects, UnionAndIntersect) {
  // both is the expected union and common the expected intersection; results without area are
  // compared with a default Rect.
  struct Case {
    Rect a, b, both, common;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 8}, {0, 0, 20, 10}, {5, 5, 10, 8}},
      {{0, 0, 4, 4}, {6, 6, 9, 9}, {0, 0, 9, 9}, {}},  // apart
      {{2, 2, 2, 9}, {4, 4, 6, 6}, {4, 4, 6, 6}, {}},  // an empty one adds nothing
      {{4, 4, 6, 6}, {9, 9, 1, 1}, {4, 4, 6, 6}, {}},  // inverted counts as empty
      {{3, 3, 3, 3}, {7, 7, 7, 8}, {}, {}},  // both empty
      {{-5, -5, 0, 0}, {-1, -1, 3, 3}, {-5, -5, 3, 3}, {-1, -1, 0, 0}},  // negative coordinates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Union(c.a, c.b), c.both);
    EXPECT_EQ(Union(c.b, c.a), c.both);
    EXPECT_EQ(Intersect(c.a, c.b), c.common);
  }
}

TEST(Clip, StretchAndFrameHonourTheClip) {
  Bitmap d(16, 16), img = Pattern(4, 4);
  Region tri = CreatePolygonRgn(std::vector<Point>{{0, 0}, {16, 0}, {0, 16}});
  SelectClipRgn(d, tri);
  StretchBlt(d, 0, 0, 16, 16, img, 0, 0, 4, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(d.Pixel(x, y), tri.Contains(x, y) ? img.Pixel(x / 4, y / 4) : 0u);
  SelectClipRgn(d, nullptr);
  Bitmap f(10, 8);
  // The frame lies inside the rectangle, covering columns 1, 2, 7, 8 and rows 1, 2, 5, 6. Pixel
  // (3, 3) is therefore interior, and (8, 6) is the last corner before the exclusive edges 9 and
  // 7.
  FrameRect(f, {1, 1, 9, 7}, 2, 0xFF);
  EXPECT_EQ(f.Pixel(1, 1), 0xFFu);
  EXPECT_EQ(f.Pixel(2, 2), 0xFFu);
  EXPECT_EQ(f.Pixel(3, 3), 0u);
  EXPECT_EQ(f.Pixel(0, 0), 0u);
  EXPECT_EQ(f.Pixel(8, 6), 0xFFu);
}
