// The incremental birth schedule against the literal per-spark formulas
// (64-bit and 128-bit products and divisions), bit for bit, over extreme
// point counts, birth rates, frames, start frames, times and lifetimes. Huge
// point counts are checked in windows, starting the walk mid-array.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect/schedule.h"
#include "effect/simulation.h"
#include "effect/spark_types.h"
#include "reference_effect.h"
#include "test_instance.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

const int32_t kCounts[] = {1, 2, 4, 30, 100, 1000, 4097, 65537, 1 << 24, kMax};
const int32_t kRates[] = {kMin, kMin + 1, -70, -1, 0, 1, 7, 60, 70, 1000, kMax - 1, kMax};
const int32_t kFrames[] = {kMin, kMin + 1, -31, -1, 0, 1, 29, 300, 2057, 1 << 20, kMax - 1, kMax};
const int32_t kLifetimes[] = {kMin, -3, 1, 2, 10, 37, 59, 1000, kMax};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Walks `length` sparks from `first` and compares each with the literal one.
template <class Product>
void expectWalkMatches(const SparkSettings &settings, int32_t first, int32_t length) {
    // The walk may start at any spark, and each spark is compared with a value computed from
    // scratch, so a walk begun mid-array must reach the same state as one walked from spark zero;
    // the windowed checks of huge counts depend on this.
    plix::ScheduleWalk<Product> schedule(plix::ScheduleFrame(settings), first);
    // The second bound clips windows that run past the end: with 4 points and a window of 200,
    // only sparks 0 to 3 are walked.
    for (int32_t i = first; i < first + length && i < settings.pointCount; ++i) {
        // Lifetimes cycle through the nine entries by index, so neighbouring sparks differ: spark
        // 10 takes index 1, a lifetime of -3.
        const int32_t lifetime = kLifetimes[static_cast<uint32_t>(i) % std::size(kLifetimes)];
        // The sentinels 7 and -123.0 show whether the walk wrote its outputs at all.
        uint8_t dead = 7;
        double birth = -123.0;
        // Each call advances the walk by one spark, so calls must come in index order.
        schedule.next(lifetime, dead, birth);
        const auto want = plix::reference::scheduleOne(settings, i, lifetime);
        ASSERT_EQ(dead, want.dead) << "spark " << i << " of " << settings.pointCount << ", rate "
                                   << settings.birthRate << ", frame " << settings.frame << ", start "
                                   << settings.startFrame << ", recycle " << settings.recycle;
        // When the literal schedule has no birth time, the walk must leave the sentinel untouched.
        ASSERT_TRUE(sameBits(birth, want.hasBirthTime ? want.birthTime : -123.0))
            << "spark " << i << " of " << settings.pointCount << ": " << birth << " vs "
            << want.birthTime << ", rate " << settings.birthRate << ", frame " << settings.frame
            << ", start " << settings.startFrame << ", recycle " << settings.recycle;
    }
}

// Both product widths where 64 bits suffice, else the 128-bit one.
void expectWindowMatches(const SparkSettings &settings, int32_t first, int32_t length) {
    // The 64-bit walk runs only when productFits64 allows it; the 128-bit walk always runs, so
    // where both apply they are checked against the same literal values.
    if (plix::ScheduleFrame(settings).productFits64()) expectWalkMatches<int64_t>(settings, first, length);
    expectWalkMatches<plix::Int128>(settings, first, length);
}

// Counts up to the window size are walked whole from spark zero; larger ones are checked at their
// start, middle and end only.
void expectAllWindowsMatch(const SparkSettings &settings, int32_t window) {
    const int32_t n = settings.pointCount;
    expectWindowMatches(settings, 0, window);
    if (n > window) {
        // For 65537 points and a window of 200, the middle window starts at 32768 - 100 = 32668
        // and the last at 65337.
        expectWindowMatches(settings, n / 2 - window / 2, window);
        expectWindowMatches(settings, n - window, window);
    }
}

TEST(ScheduleEquivalence, IncrementalWalkMatchesLiteralFormulaAtExtremes) {
    // A fixed-seed linear congruential sequence picks the settings, so a failing round repeats on
    // every run.
    uint32_t pick = 99;
    auto next = [&pick] { return pick = pick * 1664525u + 1013904223u; };
    for (int round = 0; round < 2500; ++round) {
        SparkSettings s{};
        s.pointCount = kCounts[next() % std::size(kCounts)];
        s.birthRate = kRates[next() % std::size(kRates)];
        if (next() % 4 == 0) s.birthRate = s.pointCount; // period of 30 frames
        // Frame and start frame come from the same table, so their difference can reach 2^32 - 1,
        // past the int32 range.
        s.frame = kFrames[next() % std::size(kFrames)];
        s.startFrame = kFrames[next() % std::size(kFrames)];
        s.recycle = static_cast<int32_t>(next() % 3);
        // Time is sometimes consistent with the frame at 30 or 25 per second, sometimes infinite
        // or NaN, so the schedule must agree with the literal formulas even when time and frame
        // disagree.
        switch (next() % 4) {
        case 0: s.time = s.frame / 30.0; break;
        case 1: s.time = s.frame / 25.0; break;
        case 2: s.time = std::numeric_limits<double>::infinity() * ((next() & 1) ? 1 : -1); break;
        default: s.time = std::nan(""); break;
        }
        expectAllWindowsMatch(s, 200);
        // A failed ASSERT ends only the helper it is in, so the loop checks here and stops at the
        // first failing round.
        if (HasFatalFailure()) return;
    }
}

// Objects of 1 to 400 points are walked whole from spark zero, with rates of either sign and
// frames before and after the start frame.
TEST(ScheduleEquivalence, WholeFramesMatchForSmallObjects) {
    uint32_t pick = 7;
    auto next = [&pick] { return pick = pick * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        SparkSettings s{};
        s.pointCount = static_cast<int32_t>(next() % 400) + 1;
        s.birthRate = static_cast<int32_t>(next() % 2401) - 1200;
        s.startFrame = static_cast<int32_t>(next() % 200) - 100;
        s.frame = static_cast<int32_t>(next() % 3000) - 200;
        s.recycle = static_cast<int32_t>(next() % 3);
        // One round in three adds 0.01 so the time falls between whole frames.
        s.time = s.frame / 30.0 + (next() % 3 == 0 ? 0.01 : 0.0);
        expectWindowMatches(s, 0, s.pointCount);
        if (HasFatalFailure()) return;
    }
}

// The per-spark entry schedules exactly the spark it names.
TEST(ScheduleEquivalence, SingleSparkEntryMatchesLiteralFormula) {
    plix::test::TestInstance t(101);
    SparkSettings &s = t.sparks();
    for (int32_t rate : {-7, 0, 3, 70, 5000}) {
        for (int32_t frame : {-5, 0, 44, 3001}) {
            s.birthRate = rate;
            s.frame = frame;
            s.time = frame / 30.0;
            s.recycle = 1;
            for (int32_t i = 0; i < 101; ++i) {
                // The entry takes no lifetime argument, so the lifetime the literal formula uses
                // is written into the points first.
                t.points().lifetime[i] = kLifetimes[i % std::size(kLifetimes)];
                uint8_t dead = 7;
                // The sentinel 5.5 must survive when the literal schedule gives no birth time.
                double birthTime = 5.5;
                scheduleSpark(i, s, dead, birthTime);
                const auto want = plix::reference::scheduleOne(s, i, t.points().lifetime[i]);
                EXPECT_EQ(dead, want.dead);
                EXPECT_TRUE(sameBits(birthTime, want.hasBirthTime ? want.birthTime : 5.5));
            }
        }
    }
}

} // namespace
