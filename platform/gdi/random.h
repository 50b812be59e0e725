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
// repeat a state; the order in which they draw is whatever the threads make it. On a thread
// inside a RandomScope the three use that scope's generator instead.
int32_t Random(int32_t n);
uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// While alive, Random, RandSeed and SetRandSeed on this thread draw from and set gen, not the
// process generator: work that must not depend on what other work drew before it.
class RandomScope {
 public:
  explicit RandomScope(TRandom& gen);
  ~RandomScope();
  RandomScope(const RandomScope&) = delete;
  RandomScope& operator=(const RandomScope&) = delete;

 private:
  TRandom* saved_;
};

// A seed for the draws of one purpose at one place (an entry of a show), from the show's
// seed: a bijective mix, so neighbouring places and purposes get unrelated values.
constexpr uint32_t SeedAt(uint32_t seed, uint32_t place, uint32_t purpose) {
  uint64_t x = (uint64_t(seed) << 32 | place) ^ (uint64_t(purpose) * 0x9E3779B97F4A7C15ull);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return uint32_t(x ^ (x >> 32));
}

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
