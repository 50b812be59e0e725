/*
 * Draws come from the generator a RandomScope has set for the calling thread, or else from the
 * shared atomic seed; scopes nest because each one puts back the pointer it found.
 */
#include "platform/gdi/random.h"

namespace gdi {
namespace {
std::atomic<uint32_t> g_seed{0};
thread_local TRandom* tScoped = nullptr;
}  // namespace

RandomScope::RandomScope(TRandom& gen) : saved_(tScoped) { tScoped = &gen; }
RandomScope::~RandomScope() { tScoped = saved_; }

int32_t Random(int32_t n) {
  if (tScoped) return tScoped->Random(n);
  uint32_t old = g_seed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    // A failed exchange reloads old, so next must be computed again inside the loop.
    next = RandStep(old);
  } while (!g_seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return RandScale(next, n);
}

uint32_t RandSeed() { return tScoped ? tScoped->Seed() : g_seed.load(std::memory_order_relaxed); }
void SetRandSeed(uint32_t seed) {
  if (tScoped) tScoped->SetSeed(seed);
  else g_seed.store(seed, std::memory_order_relaxed);
}

}  // namespace gdi
