// The sparks' arrays live in one zero-filled block per instance, carved in
// the order of SparkArrays: positions, velocities, ages, lifetimes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/spark_types.h"

namespace plix {

inline constexpr std::size_t sparkBytesPerPoint =
    2 * sizeof(SparkTriple) + sizeof(double) + sizeof(int32_t); // 60

// Allocates the arrays of `count` sparks, all zero. A count of 0 or less
// leaves every array empty and counts as success; false when the block
// cannot be allocated (`arrays` is then left empty).
bool allocateSparkArrays(int32_t count, SparkArrays &arrays) noexcept;

// Releases what allocateSparkArrays handed out, once; leaves `arrays` empty.
void releaseSparkArrays(SparkArrays &arrays) noexcept;

} // namespace plix
