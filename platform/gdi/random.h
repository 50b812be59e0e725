// The linear congruential generator shared by the program: state' = state * 134775813 + 1
// (mod 2^32); Random(N) returns the upper 32 bits of state' * N.
#pragma once
#include <atomic>
#include <cstdint>

namespace gdi {

constexpr uint32_t kRandMultiplier = 134775813u;  // 0x08088405

constexpr uint32_t RandStep(uint32_t s) { return s * kRandMultiplier + 1u; }
constexpr int32_t RandScale(uint32_t s, int32_t n) {
  return int32_t((uint64_t(s) * uint64_t(uint32_t(n))) >> 32);
}

// A generator instance of its own, stepped like the process generator.
class TRandom {
 public:
  explicit constexpr TRandom(uint32_t seed = 0) : seed_(seed) {}
  // A value in 0..n-1; Random(0) returns 0 and still advances the state.
  constexpr int32_t Random(int32_t n) {
    seed_ = RandStep(seed_);
    return RandScale(seed_, n);
  }
  constexpr uint32_t Seed() const { return seed_; }
  constexpr void SetSeed(uint32_t s) { seed_ = s; }

 private:
  uint32_t seed_;
};

// The process-wide generator. Steps are atomic, so concurrent callers never lose or
// repeat a state; the order in which they draw is whatever the threads make it.
int32_t Random(int32_t n);
uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// Saves RandSeed and restores it on scope exit.
class RandSeedGuard {
 public:
  RandSeedGuard() : saved_(RandSeed()) {}
  ~RandSeedGuard() { SetRandSeed(saved_); }
  RandSeedGuard(const RandSeedGuard&) = delete;
  RandSeedGuard& operator=(const RandSeedGuard&) = delete;

 private:
  uint32_t saved_;
};

}  // namespace gdi
