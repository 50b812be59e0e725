// The show's timeline worked out before any pixel: transition lengths, holds, and the holds
// fitted to a song's length or beats. No render: tables of entries, options and songs.
#include "app/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace app {

namespace {

std::vector<std::optional<uint32_t>> Plain(size_t n) {
  return std::vector<std::optional<uint32_t>>(n);
}

// A steady song: a beat every period s from first, count of them, length s long.
SongTiming Steady(double first, double period, int count, double length, double bpm = 120) {
  SongTiming s;
  s.seconds = length;
  for (int i = 0; i < count; ++i) s.beats.push_back(first + i * period);
  s.steady = true;
  s.bpm = bpm;
  s.soundStart = first;  // the sound begins with the first beat
  return s;
}

}  // namespace

TEST(Timeline, ATransitionIsItsStepsTimesTheDelay) {
  const struct {
    int step, delay, steps;
    uint32_t ms;
  } cases[] = {
      {5, 30, 20, 600}, {3, 30, 34, 1020},      {7, 10, 15, 150},   {100, 30, 1, 30},
      {1, 1, 100, 100}, {33, 65535, 4, 262140}, {0, 30, 100, 3000},  // below 1: one percent
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TransitionSteps(c.step), c.steps) << c.step;
    EXPECT_EQ(TransitionMs(c.step, c.delay), c.ms) << c.step << " " << c.delay;
  }
}

TEST(Timeline, EachEntryHoldsItsOwnOrTheInterval) {
  TimelineOptions o;
  o.step = 20;
  o.delay = 30;
  o.interval = 1000;
  for (Fit fit : {Fit::None, Fit::Loop}) {
    o.fit = fit;
    const ShowTimeline t =
        PlanTimeline({std::nullopt, 3000u, std::nullopt, 250u}, o, Steady(0.5, 0.5, 40, 20));
    EXPECT_EQ(t.transitionMs, 150u);
    EXPECT_EQ(t.holds, (std::vector<uint32_t>{1000, 3000, 1000, 250}));
    EXPECT_FALSE(t.holdsFollowMusic) << "a picture keeps its own hold";
    EXPECT_EQ(t.StartMs(0), 0);
    EXPECT_EQ(t.StartMs(2), 150 + 1000 + 150 + 3000);
    EXPECT_EQ(t.EndMs(), 4 * 150 + 5250);
    EXPECT_EQ(t.HoldAt(9), 250u) << "past the end: the last";
    EXPECT_TRUE(t.musicFades);
    EXPECT_EQ(t.endMs, -1);
    EXPECT_EQ(t.fit, "");
  }
}

// --fit audio: every hold alike, the roundings spread so that the show ends exactly with the
// song; a show file's hold= gives way to it.
TEST(Timeline, FittedToTheSongEveryHoldIsAlikeAndTheShowEndsWithIt) {
  const struct {
    size_t n;
    int step, delay;
    double seconds;
    uint32_t hold;  // the first hold
    const char* warning;  // below half a second a hold, how long the song would need to be
  } cases[] = {
      {3, 5, 30, 10.0, 2733, ""},  // (10000 - 1800) / 3 = 2733.3
      {7, 20, 30, 30.0, 4136, ""},  // (30000 - 1050) / 7 = 4135.7
      {2, 5, 30, 2.2, 500, ""},
      {1, 100, 1, 0.5, 499,
       "each picture is held only 0.50 s to end with the music (0.5 s); for half a second a "
       "picture it would need to last 0.6 s"},
      {12, 5, 30, 7.213, 1,  // about a ms each: the least there is
       "each picture is held only 0.00 s to end with the music (7.2 s); for half a second a "
       "picture it would need to last 13.2 s"},
  };
  for (const auto& c : cases) {
    TimelineOptions o;
    o.step = c.step;
    o.delay = c.delay;
    o.fit = Fit::Audio;
    std::vector<std::optional<uint32_t>> own = Plain(c.n);
    own[0] = 9000;  // gives way
    const ShowTimeline t = PlanTimeline(own, o, {c.seconds, {}, false, 0});
    ASSERT_EQ(t.error, "") << c.n;
    ASSERT_EQ(t.Count(), c.n);
    EXPECT_EQ(t.holds[0], c.hold);
    EXPECT_TRUE(t.holdsFollowMusic);
    EXPECT_FALSE(t.musicFades) << "the music ends by itself";
    EXPECT_EQ(t.EndMs(), std::llround(c.seconds * 1000)) << c.n;
    for (uint32_t h : t.holds) EXPECT_LE(std::abs(int(h) - int(c.hold)), 1);
    EXPECT_EQ(t.fit.rfind("each picture held ", 0), 0u) << t.fit;
    EXPECT_EQ(t.holdWarning, c.warning);
  }
  TimelineOptions o;
  o.fit = Fit::Audio;
  const ShowTimeline tooShort = PlanTimeline(Plain(10), o, {6.0, {}, false, 0});
  EXPECT_EQ(tooShort.error, "the music (6.0 s) is too short for the 10 transitions (6.0 s)");
  EXPECT_EQ(PlanTimeline(Plain(4), o, {0.3, {}, false, 0}).error,
            "the music (0.3 s) is too short for the 4 transitions (2.4 s)");
  EXPECT_FALSE(HoldsToLength(4, 600, 2400 + 3.5));
  EXPECT_TRUE(HoldsToLength(4, 600, 2400 + 4.0));
}

// --fit beats: every transition's first step, a delay after its start, falls 1 ms before the
// capture of the frame nearest its beat; the video starts a frame before the first beat and
// ends on the last beat placed.
TEST(Timeline, OnTheBeatEveryTransitionsFirstStepLandsOnABeat) {
  const struct {
    int fps, beatsPerPicture;
    uint32_t interval;
    double first, period;
    size_t n;
    std::vector<size_t> beatsAt;  // the beats the transitions start on
  } cases[] = {
      {10, 4, 1000, 1.0, 0.5, 4, {0, 4, 8, 12, 16}},  // 0.6 + 1 s wanted: 4 beats of 0.5 s
      {30, 2, 1000, 0.25, 0.6, 3, {0, 3, 6, 9}},  // 1.6 s: 3 beats of 0.6 s
      {25, 1, 100, 2.0, 0.4, 5, {0, 2, 4, 6, 8, 10}},  // 0.7 s: 0.8 s nearer than 0.4 s
  };
  for (const auto& c : cases) {
    TimelineOptions o;
    o.step = 5;
    o.delay = 30;
    o.interval = c.interval;
    o.fps = c.fps;
    o.fit = Fit::Beats;
    o.beatsPerPicture = c.beatsPerPicture;
    const SongTiming song = Steady(c.first, c.period, 60, c.first + 60 * c.period);
    const ShowTimeline t = PlanTimeline(Plain(c.n), o, song);
    SCOPED_TRACE(c.fps);
    ASSERT_EQ(t.fitWarning, "");
    ASSERT_EQ(t.Count(), c.n);
    EXPECT_TRUE(t.holdsFollowMusic);
    EXPECT_DOUBLE_EQ(t.musicSkip, c.first - 1.0 / c.fps);
    auto frameOf = [&](double beat) {
      return int64_t(std::ceil((beat - t.musicSkip) * c.fps - 0.5));
    };
    for (size_t k = 1; k <= c.n; ++k) {
      const double beat = song.beats[c.beatsAt[k]];
      EXPECT_EQ(t.StartMs(k) + o.delay + 1, t.FrameMs(frameOf(beat))) << "transition " << k;
    }
    EXPECT_EQ(t.endMs, t.FrameMs(frameOf(song.beats[c.beatsAt[c.n]])) - 1);
    EXPECT_EQ(t.EndMs(), t.endMs);
    EXPECT_EQ(PlaceOnBeats(c.n, song.beats, o, t.musicSkip), c.beatsAt);
  }
}

// Only the silence before the sound is left out: a quiet intro before the first beat is
// shown with the first picture, and the cuts after it are still on the beats.
TEST(Timeline, OnTheBeatAfterAQuietIntro) {
  TimelineOptions o;
  o.fit = Fit::Beats;
  o.fps = 30;
  SongTiming song = Steady(2.0, 0.5, 40, 22);
  song.soundStart = 1.07;
  const ShowTimeline t = PlanTimeline(Plain(4), o, song);
  ASSERT_EQ(t.Count(), 4u);
  EXPECT_DOUBLE_EQ(t.musicSkip, 1.07 - 1.0 / 30);
  for (size_t k = 1; k <= 4; ++k) {
    const double at = t.musicSkip + (t.StartMs(k) + o.delay + 1) / 1000.0;  // its first step
    const double beat = 2.0 + 0.5 * std::round((at - 2.0) / 0.5);
    EXPECT_LE(std::abs(at - beat), 0.5 / 30 + 1e-9) << "transition " << k;
  }
  EXPECT_GE(t.StartMs(1) + o.delay + 1, (2.0 + 4 * 0.5 - t.musicSkip) * 1000 - 34)
      << "the first picture has its beats after the intro";
}

TEST(Timeline, OnTheBeatWhenTheSongEndsFirstOrHasNoBeat) {
  TimelineOptions o;
  o.fit = Fit::Beats;
  // 12 pictures of 4 beats each need 49 beats; the song has 20, its sound rings on to 11.2 s.
  SongTiming song = Steady(0.5, 0.5, 20, 12.0, 120);
  song.soundEnd = 11.2;
  const ShowTimeline shortSong = PlanTimeline(Plain(12), o, song);
  EXPECT_EQ(shortSong.Count(), 4u);
  EXPECT_EQ(shortSong.fit,
            "tempo 120 bpm, 4 of 12 pictures placed on the beat (the music ends first)");
  // The video ends with the sound, unfaded, on the frame grid; the last picture stays to the
  // end and no fifth transition begins in the video (the summary counts what it shows).
  EXPECT_EQ(shortSong.endMs, int64_t(std::ceil((11.2 - shortSong.musicSkip) * 10)) * 100 - 1);
  EXPECT_FALSE(shortSong.musicFades);
  EXPECT_GT(shortSong.StartMs(4), shortSong.endMs);
  EXPECT_EQ(shortSong.EndMs(), shortSong.endMs);
  // No steady beat: the show is fitted to the song's length instead.
  SongTiming free = Steady(0.5, 0.5, 20, 30);
  free.steady = false;
  const ShowTimeline unsteady = PlanTimeline(Plain(5), o, free);
  EXPECT_EQ(unsteady.fitWarning.rfind("no steady beat found in the music", 0), 0u);
  EXPECT_EQ(unsteady.EndMs(), 30000);
  EXPECT_EQ(unsteady.endMs, -1);
  // Beats too close for one transition: no room, the song's length instead.
  const ShowTimeline cramped = PlanTimeline(Plain(5), o, Steady(0.5, 0.05, 10, 30));
  EXPECT_EQ(cramped.fitWarning.rfind("the beats found leave no room for a picture", 0), 0u);
  EXPECT_EQ(cramped.EndMs(), 30000);
}

}  // namespace app
