#include "platform/gdi/random.h"

namespace gdi {
namespace {
std::atomic<uint32_t> g_seed{0};
}

int32_t Random(int32_t n) {
  uint32_t old = g_seed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = RandStep(old);
  } while (!g_seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return RandScale(next, n);
}

uint32_t RandSeed() { return g_seed.load(std::memory_order_relaxed); }
void SetRandSeed(uint32_t seed) { g_seed.store(seed, std::memory_order_relaxed); }

}  // namespace gdi
