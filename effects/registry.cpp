/*
 * Binds each style number to a display name and the function that draws it, and converts between
 * numbers and names in both directions. A row's position is its number: style s is Effects[s - 1],
 * so inserting or moving a row renumbers every style after it, while 0 means "Custom" and has no
 * row. Name lookup has two levels: FindStyle ignores only letter case, and FindEffect tries that
 * first, then compares names after tidying spaces and spelling. Misspelt table names stay as they
 * are, because the tolerant lookup corrects both the caller's name and the row's name before
 * comparing them.
 */
#include "effects/registry.h"

#include <cctype>
#include <string>

#include "effects/bars.h"
#include "effects/curves.h"
#include "effects/motion.h"
#include "effects/pixels.h"
#include "effects/polygons.h"
#include "effects/rectlists.h"
#include "effects/rolls.h"
#include "effects/shreds.h"
#include "effects/sweeps.h"
#include "effects/wipes.h"

namespace effects {

// One row per style, in style order; the comment gives the number and the family's file.
const TEffect Effects[kEffectCount] = {
    {"Expand from right", ExpandFromRight},  // 1 wipes
    {"Expand from left", ExpandFromLeft},  // 2 wipes
    {"Slide in from right", SlideInFromRight},  // 3 wipes
    {"Slide in from left", SlideInFromLeft},  // 4 wipes
    {"Reveal from left", RevealFromLeft},  // 5 wipes
    {"Reveal from right", RevealFromRight},  // 6 wipes
    {"Expand in from right", ExpandInFromRight},  // 7 wipes
    {"Expand in from left", ExpandInFromLeft},  // 8 wipes
    {"Expand in to middle", ExpandInToMiddle},  // 9 wipes
    {"Expand out from middle", ExpandOutFromMiddle},  // 10 wipes
    {"Reveal out from middle", RevealOutFromMiddle},  // 11 wipes
    {"Reveal in from sides", RevealInFromSides},  // 12 wipes
    {"Expand in from sides", ExpandInFromSides},  // 13 wipes
    {"Unroll from left", UnrollFromLeft},  // 14 rolls
    {"Unroll from right", UnrollFromRight},  // 15 rolls
    {"Build up from right", BuildUpFromRight},  // 16 rolls
    {"Build up from left", BuildUpFromLeft},  // 17 rolls
    {"Expand from bottom", ExpandFromBottom},  // 18 wipes
    {"Expand from top", ExpandFromTop},  // 19 wipes
    {"Slide in from bottom", SlideInFromBottom},  // 20 wipes
    {"Slide in from top", SlideInFromTop},  // 21 wipes
    {"Reveal from top", RevealFromTop},  // 22 wipes
    {"Reveal from bottom", RevealFromBottom},  // 23 wipes
    {"Expand in from bottom", ExpandInFromBottom},  // 24 wipes
    {"Expand in from top", ExpandInFromTop},  // 25 wipes
    {"Expand in to middle (horiz)", ExpandInToMiddleHoriz},  // 26 wipes
    {"Expand out from middle (horiz)", ExpandOutFromMiddleHoriz},  // 27 wipes
    {"Reveal from middle (horiz)", RevealFromMiddleHoriz},  // 28 wipes
    {"Slide in from top / bottom", SlideInFromTopBottom},  // 29 wipes
    {"Expand in from top / bottom", ExpandInFromTopBottom},  // 30 wipes
    {"Unroll from top", UnrollFromTop},  // 31 rolls
    {"Unroll from bottom", UnrollFromBottom},  // 32 rolls
    {"Expand from bottom", BuildUpFromBottom},  // 33 rolls
    {"Expand in from top", BuildUpFromTop},  // 34 rolls
    {"Expand from bottom right", ExpandFromBottomRight},  // 35 wipes
    {"Expand from top right", ExpandFromTopRight},  // 36 wipes
    {"Expand from top left", ExpandFromTopLeft},  // 37 wipes
    {"Expand from bottom left", ExpandFromBottomLeft},  // 38 wipes
    {"Slide in from bottom right", SlideInFromBottomRight},  // 39 wipes
    {"Slide in from top right", SlideInFromTopRight},  // 40 wipes
    {"Slide in from top left", SlideInFromTopLeft},  // 41 wipes
    {"Slide in from bottom left", SlideInFromBottomLeft},  // 42 wipes
    {"Reveal from top left", RevealFromTopLeft},  // 43 wipes
    {"Reveal from bottom left", RevealFromBottomLeft},  // 44 wipes
    {"Reveal from bottom right", RevealFromBottomRight},  // 45 wipes
    {"Reveal from top right", RevealFromTopRight},  // 46 wipes
    {"Appear and Contract to top left", AppearAndContractToTopLeft},  // 47 wipes
    {"Appear and Contract to bottom left", AppearAndContractToBottomLeft},  // 48 wipes
    {"Appear and Contract to bottom right", AppearAndContractToBottomRight},  // 49 wipes
    {"Appear and Contract to top right", AppearAndContractToTopRight},  // 50 wipes
    {"Appear and Contract to middle", AppearAndContractToMiddle},  // 51 wipes
    {"Expand out from centre", ExpandOutFromCentre},  // 52 wipes
    {"Reveal out from centre", RevealOutFromCentre},  // 53 wipes
    {"Reveal in to centre", RevealInToCentre},  // 54 curves
    {"Quarters Reveal in to middle", QuartersRevealInToMiddle},  // 55 curves
    {"Quarters Expand to middle", QuartersExpandToMiddle},  // 56 curves
    {"Quarters Slide in to middle", QuartersSlideInToMiddle},  // 57 curves
    {"Curved Reveal from left", CurvedRevealFromLeft},  // 58 curves
    {"Curved Reveal from right", CurvedRevealFromRight},  // 59 curves
    {"Bars in from right", BarsInFromRight},  // 60 bars
    {"Bars in from left", BarsInFromLeft},  // 61 bars
    {"Bars left then right", BarsLeftThenRight},  // 62 bars
    {"Bars right then left", BarsRightThenLeft},  // 63 bars
    {"Bars from both sides", BarsFromBothSides},  // 64 bars
    {"Uneven shred from right", UnevenShredFromRight},  // 65 shreds
    {"Uneven shred from left", UnevenShredFromLeft},  // 66 shreds
    {"Uneven shred out from middle (horiz)", UnevenShredOutFromMiddleHoriz},  // 67 shreds
    {"Uneven shred in to middle (horiz)", UnevenShredInToMiddleHoriz},  // 68 shreds
    {"Curved Reveal from top", CurvedRevealFromTop},  // 69 curves
    {"Curved Reveal from bottom", CurvedRevealFromBottom},  // 70 curves
    {"Bars from bottom", BarsFromBottom},  // 71 bars
    {"Bars from top", BarsFromTop},  // 72 bars
    {"Bars top then bottom", BarsTopThenBottom},  // 73 bars
    {"Bars bottom then top", BarsBottomThenTop},  // 74 bars
    {"Bars from top and bottom", BarsFromTopAndBottom},  // 75 bars
    {"Unven shred from bottom", UnevenShredFromBottom},  // 76 shreds
    {"Uneven shred from top", UnevenShredFromTop},  // 77 shreds
    {"Uneven shred from horizon", UnevenShredFromHorizon},  // 78 shreds
    {"Uneven shred in to horizon", UnevenShredInToHorizon},  // 79 shreds
    {"Curved reveal from top left", CurvedRevealFromTopLeft},  // 80 curves
    {"Curved reveal from top right", CurvedRevealFromTopRight},  // 81 curves
    {"Curved reveal from bottom left", CurvedRevealFromBottomLeft},  // 82 curves
    {"Curved reveal from bottom right", CurvedRevealFromBottomRight},  // 83 curves
    {"Elliptic reveal out from centre", EllipticRevealOutFromCentre},  // 84 curves
    {"Elliptic reveal in to centre", EllipticRevealInToCentre},  // 85 curves
    {"Criss Cross reveal from bottom right", CrissCrossRevealFromBottomRight},  // 86 bars
    {"Criss Cross reveal from top right", CrissCrossRevealFromTopRight},  // 87 bars
    {"Criss Cross reveal from bottom left", CrissCrossRevealFromBottomLeft},  // 88 bars
    {"Criss Cross reveal from top left", CrissCrossRevealFromTopLeft},  // 89 bars
    {"Criss Cross reveal bounce from top left", CrissCrossRevealBounceFromTopLeft},  // 90 bars
    {"Criss Cross reveal bounce from bottom left",
     CrissCrossRevealBounceFromBottomLeft},  // 91 bars
    {"Criss Cross reveal bounce from top right", CrissCrossRevealBounceFromTopRight},  // 92 bars
    {"Criss Cross reveal bounce from bottom right",
     CrissCrossRevealBounceFromBottomRight},  // 93 bars
    {"Criss Cross reveal from right top and bottom",
     CrissCrossRevealFromRightTopAndBottom},  // 94 bars
    {"Criss Cross reveal from left top and bottom",
     CrissCrossRevealFromLeftTopAndBottom},  // 95 bars
    {"Criss Cross reveal from left right and bottom",
     CrissCrossRevealFromLeftRightAndBottom},  // 96 bars
    {"Criss Cross reveal from left right and top", CrissCrossRevealFromLeftRightAndTop},  // 97 bars
    {"Criss Cross reveal from top left right and bottom",
     CrissCrossRevealFromTopLeftRightAndBottom},  // 98 bars
    {"Criss Cross reveal from bottom left top right",
     CrissCrossRevealFromBottomLeftTopRight},  // 99 bars
    {"Uneven shred from bottom and right", UnevenShredFromBottomAndRight},  // 100 shreds
    {"Uneven shred from top and right", UnevenShredFromTopAndRight},  // 101 shreds
    {"Uneven shred from bottom and left", UnevenShredFromBottomAndLeft},  // 102 shreds
    {"Uneven shred from top and left", UnevenShredFromTopAndLeft},  // 103 shreds
    {"Uneven shred from horiz and right", UnevenShredFromHorizAndRight},  // 104 shreds
    {"Uneven shred from horiz and left", UnevenShredFromHorizAndLeft},  // 105 shreds
    {"Uneven shred from bottom and vert middle", UnevenShredFromBottomAndVertMiddle},  // 106 shreds
    {"Uneven shred from top and vert middle", UnevenShredFromTopAndVertMiddle},  // 107 shreds
    {"Uneven shred from centre", UnevenShredFromCentre},  // 108 shreds
    {"Uneven shred to centre", UnevenShredToCentre},  // 109 shreds
    {"Reveal diagonal from top left", RevealDiagonalFromTopLeft},  // 110 polygons
    {"Reveal diagonal from top right", RevealDiagonalFromTopRight},  // 111 polygons
    {"Reveal diagonal from bottom left", RevealDiagonalFromBottomLeft},  // 112 polygons
    {"Reveal diagonal from bottom right", RevealDiagonalFromBottomRight},  // 113 polygons
    {"Diagonal sweep from top left bottom right anticlockwise",
     DiagonalSweepAnticlockwise},  // 114 polygons
    {"Diagonal sweep from top left bottom right clockwise",
     DiagonalSweepClockwise},  // 115 polygons
    {"Starburst clockwise from center", StarburstClockwiseFromCenter},  // 116 polygons
    {"Starburst anticlockwise from center", StarburstAnticlockwiseFromCenter},  // 117 polygons
    {"Triangular shred", TriangularShred},  // 118 polygons
    {"Fade", Fade},  // 119 pixels
    {"Pivot from top left", PivotFromTopLeft},  // 120 motion
    {"Pivot from bottom left", PivotFromBottomLeft},  // 121 motion
    {"Pivot from top right", PivotFromTopRight},  // 122 motion
    {"Pivot from bottom right", PivotFromBottomRight},  // 123 motion
    {"Speckle appear from right", SpeckleAppearFromRight},  // 124 rectlists
    {"Speckle appear from left", SpeckleAppearFromLeft},  // 125 rectlists
    {"Speckle appear from bottom", SpeckleAppearFromBottom},  // 126 rectlists
    {"Speckle appear from top", SpeckleAppearFromTop},  // 127 rectlists
    {"Random squares appear", RandomSquaresAppear},  // 128 rectlists
    {"Push right", PushRight},  // 129 motion
    {"Push left", PushLeft},  // 130 motion
    {"Push and squeeze right", PushAndSqueezeRight},  // 131 motion
    {"Push and squeeze left", PushAndSqueezeLeft},  // 132 motion
    {"Push down", PushDown},  // 133 motion
    {"Push up", PushUp},  // 134 motion
    {"Push and sqeeze down", PushAndSqueezeDown},  // 135 motion
    {"Push and sqeeze up", PushAndSqueezeUp},  // 136 motion
    {"Blind vertically", BlindVertically},  // 137 rectlists
    {"Blind horizontally", BlindHorizontally},  // 138 rectlists
    {"Uneven blind from left", UnevenBlindFromLeft},  // 139 rectlists
    {"Uneven blind from right", UnevenBlindFromRight},  // 140 rectlists
    {"Uneven blind from top", UnevenBlindFromTop},  // 141 rectlists
    {"Uneven blind from bottom", UnevenBlindFromBottom},  // 142 rectlists
    {"Rectangular shred", RectangularShred},  // 143 rectlists
    {"Sweep clockwise", SweepClockwise},  // 144 sweeps
    {"Sweep anticlockwise", SweepAnticlockwise},  // 145 sweeps
    {"Rectangles apear from left and disapear to right",
     RectanglesFromLeftToRight},  // 146 rectlists
    {"Rectangles apear from right and disapear to left",
     RectanglesFromRightToLeft},  // 147 rectlists
    {"Rectangles apear from up and disapear to bottom",
     RectanglesFromTopToBottom},  // 148 rectlists
    {"Rectangles apear from bottom and disapear to up",
     RectanglesFromBottomToTop},  // 149 rectlists
    {"Rotational rectangle in center", RotationalRectangleInCenter},  // 150 sweeps
    {"Rotational star in center", RotationalStarInCenter},  // 151 sweeps
    {"Spiral rectangle", SpiralRectangle},  // 152 sweeps
    {"Circular shred", CircularShred},  // 153 polygons
    {"Reveal V from left", RevealVFromLeft},  // 154 polygons
    {"Reveal V from right", RevealVFromRight},  // 155 polygons
    {"Reveal V from top", RevealVFromTop},  // 156 polygons
    {"Reveal V from bottom", RevealVFromBottom},  // 157 polygons
    {"Bow Tie Horizontal", BowTieHorizontal},  // 158 polygons
    {"Bow Tie Vertical", BowTieVertical},  // 159 polygons
    {"Diagonal Cross In", DiagonalCrossIn},  // 160 polygons
    {"Diagonal Cross Out", DiagonalCrossOut},  // 161 polygons
    {"Zigzag Horizontal", ZigzagHorizontal},  // 162 polygons
    {"Zigzag Vertical", ZigzagVertical},  // 163 polygons
    {"Diamond shred", DiamondShred},  // 164 polygons
    {"Reveal diamond out from centre", RevealDiamondOutFromCentre},  // 165 polygons
    {"Reveal diamond in to centre", RevealDiamondInToCentre},  // 166 polygons
    {"Diagonal Box Out", DiagonalBoxOut},  // 167 polygons
    {"Pixelate", Pixelate},  // 168 pixels
    {"Dissolve", Dissolve},  // 169 pixels
    {"Random Bars Horizontal", RandomBarsHorizontal},  // 170 pixels
    {"Random Bars Vertical", RandomBarsVertical},  // 171 pixels
    {"Channel Mix", ChannelMix},  // 172 pixels
};

namespace {
// Compares byte by byte, ignoring letter case as the current C locale defines it. Spaces and
// spelling still count, so "Fade " with a trailing space does not equal "Fade".
bool EqualNoCase(std::string_view a, std::string_view b) {
  // Besides being a quick way out, this keeps b[i] below within b, since the loop is bounded by
  // a's length only.
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is defined only for EOF and values that fit an unsigned char,
  // and a plain char above 127 may be negative.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A name with its words lower-cased, misspelt words corrected and one space between words.
std::string Normalized(std::string_view name) {
  // One spelling rule. The typed side is compared with a whole word that is already lower-cased,
  // so it must itself be lower-case and contain no space; the replacement may hold several words.
  struct Word {
    std::string_view typed, as;
  };
  // Rules apply to whole words, so "centre" becomes "center" but "centred" would stay as it is.
  // They run on the table's names as well, which is why British spellings in the rows still match
  // American input: "Reveal into center" and row 54's "Reveal in to centre" both become "reveal in
  // to center". A new rule must not make two different effects' names equal, or the later one can
  // no longer be found by its tidied name.
  static constexpr Word kWords[] = {{"unven", "uneven"},  {"sqeeze", "squeeze"},
                                    {"apear", "appear"},  {"disapear", "disappear"},
                                    {"centre", "center"}, {"into", "in to"}};
  std::string out, word;
  // Ends the current word: corrects it, appends it to out and empties it for the next one. It
  // works on out and word by reference, so the loop below only has to gather characters.
  auto flush = [&] {
    // An empty word comes from leading, trailing or repeated separators. Skipping it is what
    // reduces a run of blanks to one space.
    if (word.empty()) return;
    // The scan goes on after a replacement, so a rule whose typed word equals an earlier rule's
    // replacement would be applied on top of it. None of the present rules chain in this way.
    for (const Word& w : kWords)
      if (word == w.typed) word = w.as;
    // The space goes in front of every word but the first, so the result neither starts nor ends
    // with one.
    out += (out.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : name) {
    // Only space and tab separate words; other characters, such as a line break, a slash or a
    // hyphen, become part of the word. Thus "top/bottom" is one word and does not match the three
    // words of "top / bottom".
    if (c == ' ' || c == '\t') flush();
    else word += char(std::tolower(static_cast<unsigned char>(c)));
  }
  // The last word usually has no separator after it, so without this call it would be lost: "Unven
  // shred" would give just "uneven".
  flush();
  return out;
}
}  // namespace

// Returns the table's own spelling, misspellings included. The text is not always a unique key: 33
// gives "Expand from bottom", which FindStyle turns back into 18.
std::string_view StyleNameOf(int style) {
  if (style == 0) return "Custom";
  // Must come before the table access, as style - 1 is used as an index unchecked. An empty name
  // is the answer for a number outside the table.
  if (style < 1 || style > kEffectCount) return {};
  return Effects[style - 1].Name;
}

// Strict lookup: the name must match a row exactly apart from letter case. Returns 1 to
// kEffectCount for an effect, 0 for "Custom" and -1 for no match.
int FindStyle(std::string_view name) {
  if (EqualNoCase(name, "Custom")) return 0;
  // The first match wins, which matters because names repeat: 18 and 33 are both "Expand from
  // bottom", 25 and 34 both "Expand in from top". Styles 33 and 34 are therefore never returned
  // here.
  for (int i = 0; i < kEffectCount; ++i)
    if (EqualNoCase(name, Effects[i].Name)) return i + 1;
  // Failure cannot be 0, since that is the number of "Custom"; callers have to test for a negative
  // result.
  return -1;
}

// Tolerant lookup with the same results as FindStyle. For example, "uneven  shred from bottom"
// fails the strict pass because of the double space and the row's "Unven", then matches row 76
// once both are tidied.
int FindEffect(std::string_view name) {
  // The test is s >= 0 so that "Custom", number 0, counts as found. This is the only place it is
  // recognised: with a stray space added it falls through to -1.
  if (const int s = FindStyle(name); s >= 0) return s;
  const std::string n = Normalized(name);
  // A name that is empty or all blanks is rejected here, without tidying every row for nothing.
  if (n.empty()) return -1;
  // Each row's name is tidied anew on every call, building strings as it goes, so this pass costs
  // far more than the strict one. As there, the lowest number wins among equal names.
  for (int i = 0; i < kEffectCount; ++i)
    if (Normalized(Effects[i].Name) == n) return i + 1;
  // The rows of 33 and 34 carry the names of 18 and 25, so no table name leads to them. These two
  // extra names, in the pattern of 16 and 17, make them reachable; they are compared with the
  // tidied name and so must be written in lower case with single spaces.
  if (n == "build up from bottom") return 33;
  if (n == "build up from top") return 34;
  return -1;
}

// Appends the names to the list and keeps what it already holds. "Custom" is not among them, so
// the name at offset k of the added part belongs to style k + 1.
int GetStyleNames(std::vector<std::string>& list) {
  list.reserve(list.size() + kEffectCount);
  // Names go in as copies in style order, repeated ones included; dropping duplicates or sorting
  // would break the link between position and style number.
  for (const TEffect& e : Effects) list.emplace_back(e.Name);
  // This is the number of names added, not the list's length, which is larger if the list was not
  // empty.
  return kEffectCount;
}

}  // namespace effects
