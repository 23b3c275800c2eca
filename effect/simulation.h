// The per-frame simulation: schedule, ballistic flight, particle publishing.
#pragma once

#include "effect/spark_types.h"

namespace plix {

struct Vec3 {
    double x, y, z;
};

} // namespace plix

// New-time entry: simulate the frame and publish every spark.
const char *newTime(void *instance, int frame, double time) noexcept;

void simulateSparks(SparkSettings &sparks) noexcept;
bool hasStarted(const SparkSettings &sparks) noexcept;
// Whether spark `index` flies this frame, and its birth time (left alone when
// nothing is ever born).
void scheduleSpark(int32_t index, const SparkSettings &sparks, uint8_t &dead, double &birthTime) noexcept;
plix::Vec3 ballisticOffset(double t, double gravity, const plix::Vec3 &w) noexcept;
