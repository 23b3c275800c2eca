// The sandbox's plain geometry types, one of each: a point or direction in
// world space, the axes of an item, and what the sandbox keeps of one spark
// in one frame. The stand-in host, scenes, the cache and the preview all
// speak in these, so nothing converts between them on the way.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace plix::geometry {

// A point or a direction in world space (the host's coordinates: y up).
// Rotation keys of a scene hold heading, pitch and bank in x, y and z.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const Vec3 &, const Vec3 &) = default;
};

// World directions of an item's own x, y and z axes (item parameters 2, 3, 4).
struct Axes {
    Vec3 x{1.0, 0.0, 0.0};
    Vec3 y{0.0, 1.0, 0.0};
    Vec3 z{0.0, 0.0, 1.0};
    friend bool operator==(const Axes &, const Axes &) = default;
};

// One spark in one frame: 32 bytes, written for every spark of every frame.
// Its velocity, measured only for the cache, is kept apart (FrameVelocities).
struct SparkSample {
    Vec3 position{};     // as the effect's evaluate entry handed it out
    float age = 0.0f;    // the value published in the particle age buffer
    bool parked = false; // at the parking position: not in flight this frame
    bool velocityNonFinite = false; // its measured velocity is not a finite number (false when not measured)
};

static_assert(sizeof(SparkSample) == 32, "a spark's record stays small: play writes one a spark a frame");

inline bool nonFinite(const Vec3 &v) {
    const double sum = 0.0 * v.x + 0.0 * v.y + 0.0 * v.z; // see nonFinite(SparkSample)
    return sum != sum;
}

// A spark in flight whose position, age or velocity is not a finite number
// (from extreme settings): counted apart, never drawn or cached.
inline bool nonFinite(const SparkSample &spark) {
    if (spark.parked) return false;
    // 0 * v is 0 for a finite v and NaN for an infinite or NaN one, so the sum
    // is NaN exactly when a value is not finite: one test for all four,
    // without a branch (this runs for every spark of every frame).
    const double sum = 0.0 * spark.position.x + 0.0 * spark.position.y + 0.0 * spark.position.z +
                       0.0 * static_cast<double>(spark.age);
    return (sum != sum) | spark.velocityNonFinite;
}

// In flight with finite values: what the cache and the preview show.
inline bool shownInFlight(const SparkSample &spark) { return !spark.parked && !nonFinite(spark); }

// The sparks of every effect in one frame, effects in scene order.
using FrameSparks = std::vector<std::vector<SparkSample>>;
// Their velocities, spark for spark (scene units per second, measured by the
// host; zero when parked), when a frame is asked for them.
using FrameVelocities = std::vector<std::vector<Vec3>>;

// What a frame's sparks are handed to as they come, where they need not be
// kept: each effect in scene order, announced with its spark count, then its
// sparks in point order.
class SparkVisitor {
public:
    virtual ~SparkVisitor() = default;
    virtual void effect(std::size_t sparkCount) = 0;
    virtual void spark(const SparkSample &spark) = 0;
};

// How many of an effect's sparks are shown in flight.
inline long long inFlightCount(const std::vector<SparkSample> &sparks) {
    long long n = 0;
    for (const SparkSample &spark : sparks) n += shownInFlight(spark) ? 1 : 0;
    return n;
}

} // namespace plix::geometry
