/*
 * Checks the module's per-thread random generator and the launch draws that set each spark's
 * velocity and lifetime, using hand-worked values and the reference generator's sequence. Each
 * test runs inside onFreshThread, so the generator starts from seed 1 and every draw is
 * predictable. A test calls randomiseVelocities and/or randomiseLifetimes on a TestInstance, then
 * tookDraws proves how many draws they consumed. tookDraws itself draws, so it must come last in
 * its thread.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "effect/launch.h"
#include "fresh_thread.h"
#include "reference_effect.h"
#include "test_instance.h"

using plix::test::onFreshThread;
using plix::test::TestInstance;

namespace {

// The first `count` results of the generator from the seed 1.
std::vector<int> seedSequence(int count) {
    std::vector<int> out;
    // Index k of this sequence is the (k+1)th draw a fresh thread's generator makes.
    uint32_t state = 1;
    for (int i = 0; i < count; ++i) out.push_back(plix::reference::drawRandom(state));
    return out;
}

// The exact comparisons in expectVelocity pass only if the launch code uses this same factor and
// the same operation order.
constexpr double degreesToRadians = 0.01745277777777778;

// True when a fresh thread's generator has taken exactly `count` draws: the
// next three draws are the sequence's values that follow them.
bool tookDraws(int count) {
    // The current thread must have drawn exactly `count` values. Example: one point at the
    // defaults takes 4 draws, so the next three must be sequence[4..6], which are 19169, 15724 and
    // 11478.
    const auto sequence = seedSequence(count + 3);
    for (int k = 0; k < 3; ++k)
        if (drawRandom() != sequence[static_cast<size_t>(count + k)]) return false;
    return true;
}

double speedOf(const double *v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Whole degrees between a launch direction and the object's +Y axis.
double degreesFromUp(const double *v) {
    // asin of the vertical share gives the elevation above the XZ plane, so a vector lying in that
    // plane gives 90.
    return 90.0 - std::asin(v[1] / speedOf(v)) / degreesToRadians;
}

// Elevation is measured up from the XZ plane and azimuth round Y from +X, both in whole degrees.
// EXPECT_EQ demands identical bits, not mere closeness.
void expectVelocity(const double *v, double speed, int elevation, int azimuth) {
    const double el = elevation * degreesToRadians;
    const double az = azimuth * degreesToRadians;
    EXPECT_EQ(v[0], std::cos(az) * std::cos(el) * speed);
    EXPECT_EQ(v[1], std::sin(el) * speed);
    EXPECT_EQ(v[2], std::sin(az) * std::cos(el) * speed);
}

} // namespace

TEST(Generator, StartsAtSeedOneInEveryThread) {
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    // Running two rounds on separate threads shows that the sequence restarts per thread rather
    // than continuing.
    for (int round = 0; round < 2; ++round)
        onFreshThread([&] {
            for (int value : expected) EXPECT_EQ(drawRandom(), value);
        });
}

TEST(Generator, StaysWithinFifteenBits) {
    onFreshThread([] {
        int highest = 0;
        for (int i = 0; i < 200000; ++i) {
            const int v = drawRandom();
            ASSERT_GE(v, 0);
            highest = std::max(highest, v);
        }
        // Reaching exactly 32767 in 200000 draws pins the range to 0..32767.
        EXPECT_EQ(highest, 32767);
    });
}

TEST(LaunchDraws, TwoPointWorkedExample) {
    onFreshThread([] {
        TestInstance block(2);
        randomiseVelocities(block.sparks());
        randomiseLifetimes(block.sparks());
        const double *v0 = block.points().velocity[0];
        const double *v1 = block.points().velocity[1];
        EXPECT_NEAR(v0[0], -1.117952, 1e-6);
        EXPECT_NEAR(v0[1], 0.412232, 1e-6);
        EXPECT_NEAR(v0[2], -0.753889, 1e-6);
        // At the default speeds of 1.0 to 4.0 there are 300 hundredth steps, so the first draw
        // gives 41 % 300 = 41, which is a speed of 1.41. Point 1's speed comes from the fourth
        // draw: 26500 % 300 = 100, which gives 2.0.
        expectVelocity(v0, 41 * 0.01 + 1.0, 17, 214);
        EXPECT_NEAR(v1[0], -0.876835, 1e-6);
        EXPECT_NEAR(v1[1], -0.034904, 1e-6);
        EXPECT_NEAR(v1[2], -1.797204, 1e-6);
        expectVelocity(v1, 100 * 0.01 + 1.0, -1, 244);
        // Lifetimes are drawn after every velocity. The seventh and eighth draws give 10 + 11478 %
        // 50 = 38 and 10 + 29358 % 50 = 18.
        EXPECT_EQ(block.points().lifetime[0], 38);
        EXPECT_EQ(block.points().lifetime[1], 18);
    });
}

TEST(LaunchDraws, OnePointTakesThreeVelocityDrawsThenOneLifetimeDraw) {
    onFreshThread([] {
        TestInstance block(1);
        randomiseVelocities(block.sparks());
        randomiseLifetimes(block.sparks());
        EXPECT_EQ(block.points().lifetime[0], 10); // 10 + 26500 mod 50
        EXPECT_TRUE(tookDraws(4));
    });
}

// Each point takes 3 velocity draws when there is a speed draw and 2 when there is not.
struct SpeedCase {
    double v0Min, v0Max;
    double firstSpeed; // speed of point 0 from a fresh thread
    int drawsPerPoint;
};

TEST(LaunchDraws, SpeedStepsFollowDoubleArithmetic) {
    const SpeedCase cases[] = {
        {0.2, 0.3, 0.2 + 0.01 * (41 % 9), 3}, // (0.3 - 0.2) x 100 truncates to 9
        {1.0, 1.005, 1.0, 2},                 // under one hundredth: no speed draw
        {2.5, 2.5, 2.5, 2},
        {5.0, 4.0, 5.0 + 0.01 * 41, 3},       // reversed: still upward from v0Min
    };
    for (const SpeedCase &c : cases)
        onFreshThread([&] {
            TestInstance block(1);
            block.sparks().v0Min = c.v0Min;
            block.sparks().v0Max = c.v0Max;
            randomiseVelocities(block.sparks());
            // The speed is v0Min plus 0.01 × (41 mod step count). With no steps, it is exactly
            // v0Min.
            EXPECT_NEAR(speedOf(block.points().velocity[0]), c.firstSpeed, 1e-12) << c.v0Min << " " << c.v0Max;
            EXPECT_TRUE(tookDraws(c.drawsPerPoint)) << c.v0Min << " " << c.v0Max;
        });
}

TEST(LaunchDraws, ReversedSpeedsStayInHundredthsAboveMinimum) {
    onFreshThread([] {
        TestInstance block(500);
        block.sparks().v0Min = 5.0;
        block.sparks().v0Max = 4.0;
        randomiseVelocities(block.sparks());
        for (size_t i = 0; i < block.count(); ++i) {
            // Even when the range is reversed, every speed must lie between v0Min and v0Min +
            // 0.99.
            ASSERT_GE(speedOf(block.points().velocity[i]), 5.0 - 1e-9);
            ASSERT_LE(speedOf(block.points().velocity[i]), 5.99 + 1e-9);
        }
    });
}

TEST(LaunchDraws, SpreadBoundsSetTheAngleFromUp) {
    onFreshThread([] {
        TestInstance fixed(50);
        fixed.sparks().spreadMin = 30;
        fixed.sparks().spreadMax = 30;
        randomiseVelocities(fixed.sparks());
        // Equal bounds leave no choice, so every spark tilts exactly 30 degrees from +Y.
        for (size_t i = 0; i < fixed.count(); ++i) ASSERT_NEAR(degreesFromUp(fixed.points().velocity[i]), 30.0, 1e-6);

        TestInstance cone(2000);
        cone.sparks().spreadMin = 0;
        cone.sparks().spreadMax = 30;
        randomiseVelocities(cone.sparks());
        int lowest = 90, highest = 0;
        for (size_t i = 0; i < cone.count(); ++i) {
            const int fromUp = static_cast<int>(std::lround(degreesFromUp(cone.points().velocity[i])));
            lowest = std::min(lowest, fromUp);
            highest = std::max(highest, fromUp);
        }
        EXPECT_EQ(lowest, 1); // never straight up
        EXPECT_EQ(highest, 30);
    });
}

struct LifetimeCase {
    int32_t ageMin, ageMax;
    int32_t lowest, highest;
    bool draws;
};

TEST(LaunchDraws, LifetimeRanges) {
    const LifetimeCase cases[] = {
        {0, 60, 1, 59, true},   // remainders 0 and 1 both give 1; 60 never
        {0, 0, 1, 1, false},    // zero becomes one
        {70, 60, 70, 70, false}, // reversed collapses to ageMin
        {-3, -3, -3, -3, false},
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN, true}, // wrapped difference -1: remainder 0
    };
    for (const LifetimeCase &c : cases)
        onFreshThread([&] {
            TestInstance block(3000);
            block.sparks().ageMin = c.ageMin;
            block.sparks().ageMax = c.ageMax;
            randomiseLifetimes(block.sparks());
            int32_t lowest = INT_MAX, highest = INT_MIN;
            for (size_t i = 0; i < block.count(); ++i) {
                lowest = std::min(lowest, block.points().lifetime[i]);
                highest = std::max(highest, block.points().lifetime[i]);
            }
            EXPECT_EQ(lowest, c.lowest) << c.ageMin << ".." << c.ageMax;
            EXPECT_EQ(highest, c.highest) << c.ageMin << ".." << c.ageMax;
            // A range that yields a single value takes no draw, so the generator stays at the
            // start of its sequence.
            EXPECT_TRUE(tookDraws(c.draws ? 3000 : 0)) << c.ageMin << ".." << c.ageMax;
        });
}

TEST(LaunchDraws, NoPointsDrawNothing) {
    onFreshThread([] {
        TestInstance block(0);
        randomiseVelocities(block.sparks());
        randomiseLifetimes(block.sparks());
        EXPECT_TRUE(tookDraws(0));
    });
}

TEST(LaunchDraws, ExtremeSettingsAreSafe) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double speeds[][2] = {{0.0, inf}, {0.0, -inf}, {nan, 1.0}, {-1e300, 1e300}, {0.0, 3e7}};
    for (const auto &s : speeds)
        onFreshThread([&] {
            TestInstance block(64);
            block.sparks().v0Min = s[0];
            block.sparks().v0Max = s[1];
            // Reversed spread bounds at the int32 limits exercise the angle arithmetic together
            // with infinite, NaN and huge speeds.
            block.sparks().spreadMin = INT_MAX;
            block.sparks().spreadMax = INT_MIN;
            randomiseVelocities(block.sparks());
            // A saturated step count still draws one speed per point.
            const int expectedDraws = std::isnan(s[0]) ? 2 * 64 : 3 * 64;
            EXPECT_TRUE(tookDraws(expectedDraws)) << s[0] << " " << s[1];
        });
}
