// Integer helpers with the rounding rules the drawing code relies on.
#pragma once
#include <cmath>
#include <cstdint>

namespace gdi {

// a * b / c with a 64-bit product, rounded to the nearest integer, halves away from zero.
// Returns -1 when c is 0 or when the quotient does not fit in 32 bits.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * int64_t(b);
  const bool neg = (p < 0) != (c < 0);
  const uint64_t up = p < 0 ? uint64_t(-(p + 1)) + 1 : uint64_t(p);
  const uint64_t uc = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
  const uint64_t q = (up + uc / 2) / uc;
  if (neg) {
    if (q > uint64_t(INT32_MAX) + 1) return -1;
    return int32_t(-int64_t(q));
  }
  if (q > uint64_t(INT32_MAX)) return -1;
  return int32_t(q);
}

// Integer division truncating toward zero (-91 div 2 = -45); b must not be 0.
constexpr int32_t Div(int32_t a, int32_t b) { return a / b; }
// The remainder matching Div (sign of a).
constexpr int32_t Mod(int32_t a, int32_t b) { return a % b; }
// Arithmetic shift right, rounding toward minus infinity.
constexpr int32_t Asr(int32_t v, int n) { return v >> n; }
constexpr int64_t Asr64(int64_t v, int n) { return v >> n; }

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline int64_t RoundHalfEven(long double v) {
  long double f = std::floor(v);
  long double d = v - f;
  int64_t i = int64_t(f);
  if (d > 0.5L) return i + 1;
  if (d < 0.5L) return i;
  return (i % 2 == 0) ? i : i + 1;
}
// Truncation toward zero.
inline int64_t Trunc(long double v) { return int64_t(v); }
// Smallest integer not below v.
inline int64_t Ceil(long double v) { return int64_t(std::ceil(v)); }

}  // namespace gdi
