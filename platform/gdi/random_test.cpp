/*
 * Pins the generator to fixed sequences, then checks that a TRandom instance, the process-wide
 * generator and a RandomScope step alike and stay apart, and that SeedAt varies with each
 * argument. Tests that touch the process seed hold a RandSeedGuard, so the state they set is put
 * back for whatever runs next.
 */
#include "platform/gdi/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace gdi;

TEST(Random, SequenceFromSeedZero) {
  RandSeedGuard keep;
  SetRandSeed(0);
  const struct {
    int32_t n, value;
    uint32_t state;
  } want[] = {{100, 0, 1u},
              {100, 3, 134775814u},
              {100, 86, 3698175007u},
              {0, 0, 870078620u},  // Random(0) returns 0 and still advances
              {1000, 272, 1172187917u},
              {7, 4, 2884733762u}};
  for (const auto& w : want) {
    // The draw scales the new state: 134775814 * 100 / 2^32 is 3.14, so the second row expects 3.
    EXPECT_EQ(Random(w.n), w.value);
    EXPECT_EQ(RandSeed(), w.state);
  }
}

TEST(Random, InstanceStepsLikeTheProcessGenerator) {
  RandSeedGuard keep;
  SetRandSeed(12345);
  TRandom r(12345);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.Random(i), Random(i));
  EXPECT_EQ(r.Seed(), RandSeed());
  TRandom t(12345);
  const int32_t want[] = {1, 0, 0, 1, 1};
  for (int32_t w : want) EXPECT_EQ(t.Random(3), w);
}

TEST(Random, ConcurrentDrawsLoseNoStep) {
  RandSeedGuard keep;
  SetRandSeed(42);
  constexpr int kThreads = 8, kDraws = 20000;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([] {
      for (int i = 0; i < kDraws; ++i) Random(100);
    });
  for (auto& t : ts) t.join();
  uint32_t s = 42;
  // Every step is the same function, so the end state depends on how many were taken, 160000 here,
  // and not on how the threads interleave.
  for (int i = 0; i < kThreads * kDraws; ++i) s = RandStep(s);
  EXPECT_EQ(RandSeed(), s);
}

TEST(Random, ScopeDrawsFromItsOwnGeneratorOnItsThreadOnly) {
  RandSeedGuard keep;
  SetRandSeed(7);
  TRandom own(1000);
  uint32_t other = 0;
  {
    const RandomScope scope(own);
    TRandom want(1000);
    for (int i = 1; i < 50; ++i) ASSERT_EQ(Random(i), want.Random(i));
    EXPECT_EQ(RandSeed(), want.Seed());
    // The scope pointer is thread_local, so a new thread starts without one and reads the process
    // seed.
    std::thread([&] { other = RandSeed(); }).join();  // another thread: the process's
    {
      const RandSeedGuard inner;  // a guard inside the scope saves and restores the scope's
      SetRandSeed(3);
      EXPECT_EQ(own.Seed(), 3u);
    }
    EXPECT_EQ(own.Seed(), want.Seed());
  }
  EXPECT_EQ(other, 7u);
  EXPECT_EQ(RandSeed(), 7u);  // the process generator was never stepped
}

TEST(Random, SeedAtDependsOnEveryPart) {
  const uint32_t a = SeedAt(1, 5, 0);
  EXPECT_EQ(a, SeedAt(1, 5, 0));
  EXPECT_NE(a, SeedAt(2, 5, 0));
  EXPECT_NE(a, SeedAt(1, 6, 0));
  EXPECT_NE(a, SeedAt(1, 5, 1));
  EXPECT_NE(SeedAt(0, 0, 0), SeedAt(0, 1, 0));
}
