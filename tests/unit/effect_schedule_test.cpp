#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "effect/simulation.h"
#include "test_instance.h"

using plix::test::TestInstance;

namespace {

constexpr double secondsPerFrame = 0.03333333333333333;

// What the schedule said of each spark at one frame.
struct Scheduled {
    std::vector<uint8_t> dead;
    std::vector<double> birthTime;
};

// Runs the schedule of every spark at frame F, time F / 30.
Scheduled scheduleAll(TestInstance &block, int32_t frame) {
    block.sparks().frame = frame;
    block.sparks().time = frame / 30.0;
    Scheduled out{std::vector<uint8_t>(block.count(), 7), std::vector<double>(block.count(), -1.0)};
    for (int32_t i = 0; i < block.sparks().pointCount; ++i)
        scheduleSpark(i, block.sparks(), out.dead[i], out.birthTime[i]);
    return out;
}

bool anyInFlight(const Scheduled &s) {
    for (uint8_t dead : s.dead)
        if (dead == 0) return true;
    return false;
}

void setLifetimes(TestInstance &block, int32_t lifetime) {
    for (size_t i = 0; i < block.count(); ++i) block.points().lifetime[i] = lifetime;
}

} // namespace

TEST(Schedule, BirthOffsetsOfFourSparksAtSixtyPerSecond) {
    TestInstance block(4); // P = 2 frames, D = 4 / 60 s
    setLifetimes(block, 100);
    Scheduled s = scheduleAll(block, 0);
    const double exactOffsets[] = {0.0, 0.5, 1.0, 1.5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.birthTime[i], exactOffsets[i] * secondsPerFrame);
    EXPECT_EQ(s.dead[0], 0); // born at time 0 exactly: in flight with age 0
    EXPECT_EQ(s.dead[1], 1);
    EXPECT_EQ(s.dead[2], 1);

    s = scheduleAll(block, 1); // sparks 2 and 3 have offset 1: their first cycle starts
    EXPECT_EQ(s.dead[1], 0);
    EXPECT_EQ(s.dead[2], 0); // birth 1.0 x 1/30 equals T exactly
    EXPECT_EQ(s.dead[3], 1); // birth time still ahead

    s = scheduleAll(block, 2); // spark 0 starts cycle 1: birth time moves on by D
    EXPECT_EQ(s.birthTime[0], 1.0 * (4.0 / 60.0) + 0.0 * secondsPerFrame + 0.0);
}

TEST(Schedule, EndOfLifeIsStrict) {
    TestInstance block(1);
    block.sparks().recycle = 0;
    block.points().lifetime[0] = 5;
    EXPECT_EQ(scheduleAll(block, 5).dead[0], 0); // F = birth x 30 + L: still in flight
    EXPECT_EQ(scheduleAll(block, 6).dead[0], 1);
    EXPECT_EQ(scheduleAll(block, 600).dead[0], 1); // without recycling, parked for good
}

TEST(Schedule, CycleDriftHidesEverySparkFromFrame2057) {
    // 30 x 100 / 70: P = 42 frames while D = 100 / 70 s = 42.857 frames.
    TestInstance block(100);
    block.sparks().birthRate = 70;
    setLifetimes(block, 1000000);
    EXPECT_TRUE(anyInFlight(scheduleAll(block, 2056)));
    for (int32_t frame = 2057; frame < 2057 + 42 * 5; ++frame) {
        ASSERT_FALSE(anyInFlight(scheduleAll(block, frame))) << "frame " << frame;
    }
}

TEST(Schedule, BirthRateAboveThirtyPerPointBornOnceAtStart) {
    TestInstance block(3);
    block.sparks().birthRate = 1000; // P = 0
    block.sparks().startFrame = 10;
    setLifetimes(block, 5);
    const Scheduled s = scheduleAll(block, 12);
    for (size_t i = 0; i < block.count(); ++i) {
        EXPECT_EQ(s.birthTime[i], 10 * secondsPerFrame);
        EXPECT_EQ(s.dead[i], 0);
    }
    EXPECT_FALSE(anyInFlight(scheduleAll(block, 16))); // never born again, even with recycling on
}

TEST(Schedule, RecyclingCutsALongFlightAtTheNextCycle) {
    TestInstance block(30);
    block.sparks().birthRate = 30; // P = 30 frames, D = 1 s
    setLifetimes(block, 1000);
    const Scheduled s = scheduleAll(block, 45);
    EXPECT_EQ(s.birthTime[0], 1.0); // cycle 1
    EXPECT_EQ(s.dead[0], 0);
}

TEST(Schedule, UnusualRatesAndLimitsNeverFault) {
    struct Case {
        int32_t points, rate, start, frame, recycle;
    };
    const Case cases[] = {
        {5, 0, 0, 100, 1},              // no emission period: nothing is born
        {5, -60, 0, 100, 1},            // negative period
        {5, 1, INT_MIN, INT_MAX, 1},    // frames at the int32 limits
        {5, -1, INT_MAX, INT_MIN, 1},
        {5, INT_MIN, 0, INT_MAX, 1},
        {5, INT_MAX, INT_MIN, INT_MIN, 1},
        {70000, 1, 0, INT_MAX, 1},      // i x P beyond 32 bits
        {70000, 60, -5, 1000000, 1},
        {7, 2, 3, 1000, 2},             // recycle 2 means off
    };
    for (const Case &c : cases) {
        TestInstance block(c.points);
        block.sparks().birthRate = c.rate;
        block.sparks().startFrame = c.start;
        block.sparks().recycle = c.recycle;
        setLifetimes(block, 10);
        const Scheduled s = scheduleAll(block, c.frame);
        for (uint8_t dead : s.dead) ASSERT_LE(dead, 1); // every spark was scheduled
        if (c.rate == 0) {
            EXPECT_FALSE(anyInFlight(s));
        }
    }
}

TEST(Ballistics, GravityTermInSpecifiedOrder) {
    const plix::Vec3 w = {1.5, 2.25, -3.0};
    const double t = 0.7, g = 9.8;
    const plix::Vec3 r = ballisticOffset(t, g, w);
    EXPECT_EQ(r.x, t * w.x);
    EXPECT_EQ(r.y, t * w.y - ((t * t) * g) * 0.5);
    EXPECT_EQ(r.z, t * w.z);
}

TEST(Schedule, StartsAtTheStartFrame) {
    TestInstance block(1);
    block.sparks().startFrame = 5;
    block.sparks().frame = 4;
    EXPECT_FALSE(hasStarted(block.sparks()));
    block.sparks().frame = 5;
    EXPECT_TRUE(hasStarted(block.sparks()));
}
